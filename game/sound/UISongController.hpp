#pragma once

#include <cstddef>
#include <memory>

namespace keyrush {

class Song;

// Steps through the menu melody, one note per tap in the menus.
class UISongController {
public:
    explicit UISongController(std::shared_ptr<Song> melody);

    void playNote();

    std::shared_ptr<Song> song;
    std::size_t currentNote = 0;
};

} // namespace keyrush
