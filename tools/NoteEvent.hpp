#pragma once

namespace keyrush::tools {

// One note of a recipe: which key, when it starts and how long it is held (seconds).
struct NoteEvent {
    int key = 60; // MIDI key
    double start = 0.0;
    double hold = 0.5;
    int velocity = 100;
};

} // namespace keyrush::tools
