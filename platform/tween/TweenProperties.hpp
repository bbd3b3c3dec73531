/*
 * Builds TweenProperty values from a reading and a writing callable, so an animation can change a
 * display value while dealing only in doubles. The named builders capture nothing and receive the
 * target at each read or write, while custom takes its pair from the caller. As templates they ask
 * of T only the accessors behind the properties requested for it.
 */
#pragma once

#include "platform/tween/TweenProperty.hpp"

#include <cmath>
#include <utility>

namespace platform {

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
                // lround takes halves away from zero: 2.4 shows look 2 and 2.5 shows look 3.
                t.gotoAndStop(static_cast<int>(std::lround(v)));
            }};
}
// Both callables are moved into the property, so whatever they capture by reference must outlive
// it.
template <class T, class Get, class Set> TweenProperty<T> custom(Get get, Set set) {
    return {std::move(get), std::move(set)};
}

} // namespace prop

} // namespace platform
