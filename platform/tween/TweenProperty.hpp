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

// One property with the value an animation should take it to (or from).
template <class T> struct TweenValue {
    TweenProperty<T> property;
    double value = 0.0;
};

// Ready-made properties for the display tree's accessor names.
namespace prop {

template <class T> TweenProperty<T> x() {
    return {[](const T& t) { return t.x(); },
            [](T& t, double v) {
                t.setX(v);
            }};
}
template <class T> TweenProperty<T> y() {
    return {[](const T& t) { return t.y(); },
            [](T& t, double v) {
                t.setY(v);
            }};
}
template <class T> TweenProperty<T> scaleX() {
    return {[](const T& t) { return t.scaleX(); },
            [](T& t, double v) {
                t.setScaleX(v);
            }};
}
template <class T> TweenProperty<T> scaleY() {
    return {[](const T& t) { return t.scaleY(); },
            [](T& t, double v) {
                t.setScaleY(v);
            }};
}
template <class T> TweenProperty<T> rotation() {
    return {[](const T& t) { return t.rotation(); },
            [](T& t, double v) {
                t.setRotation(v);
            }};
}
template <class T> TweenProperty<T> alpha() {
    return {[](const T& t) { return t.alpha(); },
            [](T& t, double v) {
                t.setAlpha(v);
            }};
}
// Numbered looks: the animated value is rounded to the nearest look.
template <class T> TweenProperty<T> frame() {
    return {[](const T& t) { return static_cast<double>(t.frame()); },
            [](T& t, double v) {
                t.gotoAndStop(static_cast<int>(std::lround(v)));
            }};
}
template <class T, class Get, class Set> TweenProperty<T> custom(Get get, Set set) {
    return {std::move(get), std::move(set)};
}

} // namespace prop
} // namespace platform
