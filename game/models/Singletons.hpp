#pragma once

namespace keyrush {

// The one registry of the program's singletons. Each singleton adds its reset
// function when it is first created; tests drop every instance between cases
// through resetAllForTests, never by hand.
class Singletons {
public:
    using ResetFunction = void (*)();

    // Adding the same function again does nothing.
    static void add(ResetFunction reset);
    // Destroys every registered singleton, newest first; the next getInstance
    // creates a fresh one.
    static void resetAllForTests();
};

} // namespace keyrush
