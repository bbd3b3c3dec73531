#pragma once

#include "platform/core/SingletonRegistry.hpp"

#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// getInstance() creates the one instance on first use and registers its reset; building a
// second one throws. Derive as `class Updater : public Singleton<Updater>` with a public
// default constructor. A class whose refusal reads differently names it in
// `static constexpr const char* SINGLETON_ERROR`.
template <class T> class Singleton {
public:
    static T& getInstance() { return *getShared(); }

    static std::shared_ptr<T> getShared() {
        auto& slot = instanceSlot();
        if (!slot) {
            auto created = std::make_shared<T>();
            slot = created;
            SingletonRegistry::instance().add(&dropInstance);
        }
        return slot;
    }

    [[nodiscard]] static bool exists() { return static_cast<bool>(instanceSlot()); }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() {
        if (alive()) {
            throw std::logic_error(refusal());
        }
        alive() = true;
    }
    ~Singleton() { alive() = false; }

private:
    static std::string refusal() {
        if constexpr (requires { T::SINGLETON_ERROR; }) {
            return std::string(T::SINGLETON_ERROR);
        } else {
            return "Object is a singleton.";
        }
    }
    static void dropInstance() { instanceSlot().reset(); }
    static std::shared_ptr<T>& instanceSlot() {
        static std::shared_ptr<T> slot;
        return slot;
    }
    static bool& alive() {
        static bool flag = false;
        return flag;
    }
};

} // namespace platform
