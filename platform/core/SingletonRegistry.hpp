#pragma once

#include <functional>
#include <vector>

namespace platform {

// The one registry of the program's singletons: each adds its reset when getInstance()
// creates it, so that tests can drop them all between cases in one call, newest first.
class SingletonRegistry {
public:
    static SingletonRegistry& instance();

    void add(std::function<void()> reset);
    void resetAll();

private:
    SingletonRegistry() = default;
    std::vector<std::function<void()>> resets_;
};

} // namespace platform
