#pragma once

namespace keyrush {

// The game's door to the program's one singleton registry: each singleton adds its
// reset when it is first created; tests drop every instance between cases through
// resetAllForTests, never by hand.
class Singletons {
public:
    using ResetFunction = void (*)();

    // Adding a reset that is already waiting does nothing.
    static void add(ResetFunction reset);
    // Destroys every registered singleton, newest first; the next getInstance
    // creates a fresh one.
    static void resetAllForTests();
};

} // namespace keyrush
