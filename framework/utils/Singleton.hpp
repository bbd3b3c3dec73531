#pragma once

#include "framework/utils/SingletonRegistry.hpp"

#include <memory>
#include <stdexcept>

namespace halcyon {

// getInstance() creates the one instance on first use; building a second one throws.
// Derive as `class Updater : public Singleton<Updater>` with a public default constructor.
template <class T> class Singleton {
public:
    static T& getInstance() { return *getShared(); }

    static std::shared_ptr<T> getShared() {
        auto& slot = instanceSlot();
        if (!slot) {
            auto created = std::make_shared<T>();
            slot = created;
            SingletonRegistry::instance().add([] { instanceSlot().reset(); });
        }
        return slot;
    }

    [[nodiscard]] static bool exists() { return static_cast<bool>(instanceSlot()); }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() {
        if (alive()) {
            throw std::logic_error("Object is a singleton.");
        }
        alive() = true;
    }
    ~Singleton() { alive() = false; }

private:
    static std::shared_ptr<T>& instanceSlot() {
        static std::shared_ptr<T> slot;
        return slot;
    }
    static bool& alive() {
        static bool flag = false;
        return flag;
    }
};

} // namespace halcyon
