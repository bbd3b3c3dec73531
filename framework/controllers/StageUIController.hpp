#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"
#include "platform/display/DisplayObject.hpp"

#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

namespace halcyon {

// Owns the background and the overlay components (bars, dialogs with their shadows, the
// loading indicator, the transition curtain), found and removed by class.
class StageUIController : public Object, public Singleton<StageUIController> {
public:
    using Component = std::shared_ptr<platform::DisplayObject>;

    StageUIController() = default;

    // Adds on top of everything, unless (without force) a component of the same class or of
    // a class derived from it is already shown. A dialog gets its shadow right below it.
    // The class compared is the component's own; pass it as its own type.
    template <class T> void addComponent(const std::shared_ptr<T>& component, bool force = false) {
        if (!component) {
            return;
        }
        if (!force) {
            const bool sameStatic = std::type_index(typeid(*component)) == std::type_index(typeid(T));
            for (const auto& c : components_) {
                const bool clash = sameStatic
                                       ? dynamic_cast<const T*>(c.get()) != nullptr
                                       : std::type_index(typeid(*c)) == std::type_index(typeid(*component));
                if (clash) {
                    return;
                }
            }
        }
        addComponentUnchecked(component);
    }

    // The earliest-added component of that class or of a class derived from it.
    template <class T> [[nodiscard]] std::shared_ptr<T> findComponentByClass() const {
        for (const auto& c : components_) {
            if (auto found = std::dynamic_pointer_cast<T>(c)) {
                return found;
            }
        }
        return nullptr;
    }

    void removeComponent(const Component& component);

    template <class T> void removeComponentByClass() {
        if (auto found = findComponentByClass<T>()) {
            removeComponent(found);
        }
    }

    void removeAllDialogs();
    // Dialogs still shown take input again after all subscriptions were dropped.
    void resumeDialogs();

    void addBackground(const Component& background);
    [[nodiscard]] const Component& getBackground() const { return background_; }
    [[nodiscard]] std::optional<std::type_index> getBackgroundClass() const;
    void removeBackground();

    [[nodiscard]] const std::vector<Component>& components() const { return components_; }

private:
    void addComponentUnchecked(const Component& component);
    static void dropEverythingOfClass(const platform::DisplayObject& object);

    std::vector<Component> components_;
    Component background_;
};

} // namespace halcyon
