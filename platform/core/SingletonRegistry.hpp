#pragma once

#include <vector>

namespace platform {

// The one registry of the program's singletons and the one way to drop them: each singleton
// adds its reset when getInstance() creates it; tests between cases, and a run at its end,
// call resetAll(), never a reset of their own.
class SingletonRegistry {
public:
    using Reset = void (*)();

    static SingletonRegistry& instance();

    // Adding a reset that is already waiting does nothing.
    void add(Reset reset);
    // Destroys every registered singleton, newest first; the next getInstance() creates a
    // fresh one.
    void resetAll();

private:
    SingletonRegistry() = default;
    std::vector<Reset> resets_;
};

} // namespace platform
