#pragma once

#include "framework/display/prototypes/Screen.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/ObjectRef.hpp"
#include "framework/utils/Singleton.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

namespace halcyon {

class SolidRectangle;

// A kind of screen: its class and how to make a fresh one.
struct ScreenClass {
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Screen>()> create;

    template <class T> static ScreenClass of() {
        static_assert(std::is_base_of_v<Screen, T>, "a screen class derives from Screen");
        return ScreenClass{typeid(T), [] {
                               return std::shared_ptr<Screen>(std::make_shared<T>());
                           }};
    }
    // A class registered as creatable from Screen under that name; nullopt when there is none.
    static std::optional<ScreenClass> byName(std::string_view name);

    friend bool operator==(const ScreenClass& a, const ScreenClass& b) { return a.type == b.type; }
};

// Replaces the current screen by a fresh one, at once or through a fade to a colour.
class NavigationController : public Object, public Singleton<NavigationController> {
public:
    static constexpr const char* TRANSITION_TYPE_FADE = "transitionTypeFade";

    NavigationController() = default;

    void switchScreen(const ScreenClass& screenClass, const std::string& transitionType = "",
                      double transitionTime = 0.5, std::uint32_t transitionColor = 16777215);
    template <class T>
    void switchScreen(const std::string& transitionType = "", double transitionTime = 0.5,
                      std::uint32_t transitionColor = 16777215) {
        switchScreen(ScreenClass::of<T>(), transitionType, transitionTime, transitionColor);
    }

    // Called by the leaving screen (or by switchScreen when none is current).
    void onScreenReadyToSwitch();

    std::optional<ScreenClass> currentScreenClass;
    std::optional<ScreenClass> previousScreenClass;
    [[nodiscard]] const std::shared_ptr<Screen>& currentScreen() const { return currentScreen_; }
    [[nodiscard]] ObjectRef currentScreenRef() const { return ObjectRef(currentScreen_); }
    [[nodiscard]] const std::string& transitionType() const { return transitionType_; }
    [[nodiscard]] double transitionTime() const { return transitionTime_; }
    [[nodiscard]] std::uint32_t transitionColor() const { return transitionColor_; }

private:
    void disposeCurrentScreen();
    void putNewScreen();

    std::shared_ptr<Screen> currentScreen_;
    std::string transitionType_;
    double transitionTime_ = 0.5;
    std::uint32_t transitionColor_ = 16777215;
    std::uint64_t switchGeneration_ = 0;
};

} // namespace halcyon
