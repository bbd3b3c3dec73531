#pragma once

#include "platform/tween/ErasedProperty.hpp"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// A numeric property of objects of type T: how to read it and how to write it.
// Animations only ever reach the target through these two accessors. Accessors without
// captures (the ready-made properties) are held without allocating, and so is a property of
// a base class used for a derived one.
template <class T> class TweenProperty {
public:
    using Getter = std::function<double(const T&)>;
    using Setter = std::function<void(T&, double)>;

    template <class Get, class Set>
    requires(
        std::is_invocable_r_v<double, const Get&, const T&>&& std::is_invocable_v<const Set&, T&, double>)
        TweenProperty(Get get, Set set)
        : erased_([get = std::move(get)](
                      const void* t) { return static_cast<double>(get(*static_cast<const T*>(t))); },
                  [set = std::move(set)](void* t, double v) { set(*static_cast<T*>(t), v); }) {}

    // A property of a base class works on every derived class.
    template <class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>)
        TweenProperty(const TweenProperty<Base>& base) // NOLINT(google-explicit-constructor)
        : erased_(base.erased().throughUpcast(&upcast<Base>)) {}

    [[nodiscard]] double get(const T& target) const { return erased_.get(std::addressof(target)); }
    void set(T& target, double value) const { erased_.set(std::addressof(target), value); }
    [[nodiscard]] Getter getter() const {
        return [p = erased_](const T& t) {
            return p.get(std::addressof(t));
        };
    }
    [[nodiscard]] Setter setter() const {
        return [p = erased_](T& t, double v) {
            p.set(std::addressof(t), v);
        };
    }
    // The accessors on a T* passed as void*.
    [[nodiscard]] const ErasedProperty& erased() const { return erased_; }

private:
    template <class Base> static void* upcast(void* derived) {
        return static_cast<Base*>(static_cast<T*>(derived));
    }

    ErasedProperty erased_;
};

} // namespace platform
