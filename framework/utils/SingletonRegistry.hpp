#pragma once

#include <functional>
#include <vector>

namespace halcyon {

// Every singleton created through getInstance() is kept here, so that tests can drop
// them all between cases in one call, newest first.
class SingletonRegistry {
public:
    static SingletonRegistry& instance();

    void add(std::function<void()> reset);
    void resetAll();

private:
    SingletonRegistry() = default;
    std::vector<std::function<void()>> resets_;
};

} // namespace halcyon
