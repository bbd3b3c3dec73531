#pragma once

#include "framework/utils/ClassRegistry.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

namespace platform {
class TextLabel;
}

namespace halcyon {

// Small shared helpers: random integers, classes by name, time and number texts.
class Snippets {
public:
    Snippets() = delete;

    // An integer from min to max, both included; `random` is a uniform draw in [0, 1).
    static int randInterval(int min, int max, double random);

    template <class T> static std::type_index getObjectClass(const T& object) {
        return std::type_index(typeid(object));
    }

    static std::optional<std::type_index> getClassFromClassName(std::string_view name);

    // A new instance of the class registered under `name`, as a Base; null when the name
    // is unknown or the class was not registered as creatable from Base.
    template <class Base>
    static std::shared_ptr<Base> getNewClassInstanceFromClassName(std::string_view name) {
        auto type = getClassFromClassName(name);
        return type ? ClassRegistry::instance().create<Base>(*type) : nullptr;
    }

    // The whole label's font size, or its current size plus `size` when relative.
    static void setTextLabelFontSize(platform::TextLabel& label, double size, bool relative = false);
    // The label draws from a cached picture of itself from now on. Labels of this display
    // tree always do (they are rasterised again only when their text, style or the display
    // scale change), so this only makes sure the picture exists.
    static void blitText(platform::TextLabel& label);

    static std::string millisecondsToMmSs(double milliseconds);
    static std::string toNDigitFormat(long long n, int digits = 2);
    static std::string toGMKFormat(double n);
};

} // namespace halcyon
