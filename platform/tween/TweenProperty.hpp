#pragma once

#include <cmath>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

// A numeric property of objects of type T: how to read it and how to write it.
// Animations only ever reach the target through these two accessors.
template <class T> class TweenProperty {
public:
    using Getter = std::function<double(const T&)>;
    using Setter = std::function<void(T&, double)>;

    TweenProperty(Getter get, Setter set)
        : get_(std::move(get))
        , set_(std::move(set)) {}

    // A property of a base class works on every derived class.
    template <class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>)
        TweenProperty(const TweenProperty<Base>& base) // NOLINT(google-explicit-constructor)
        : get_([g = base.getter()](const T& t) { return g(t); })
        , set_([s = base.setter()](T& t, double v) { s(t, v); }) {}

    [[nodiscard]] double get(const T& target) const { return get_(target); }
    void set(T& target, double value) const { set_(target, value); }
    [[nodiscard]] const Getter& getter() const { return get_; }
    [[nodiscard]] const Setter& setter() const { return set_; }

private:
    Getter get_;
    Setter set_;
};

} // namespace platform
