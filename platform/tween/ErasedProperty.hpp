#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// A numeric property whose object type is known only to its accessors. The accessors work on
// the class the property was written for; a property of a base class reaches a derived object
// through a short chain of up-casts (plain function pointers), so handing a base-class property
// to a derived target costs no allocation.
class ErasedProperty {
public:
    using Getter = std::function<double(const void*)>;
    using Setter = std::function<void(void*, double)>;
    using Upcast = void* (*)(void*);
    static constexpr std::size_t kMaxUpcasts = 3;

    ErasedProperty() = default;
    ErasedProperty(Getter get, Setter set)
        : get_(std::move(get))
        , set_(std::move(set)) {}

    // object points at an object of the class this property currently stands for.
    [[nodiscard]] double get(const void* object) const { return get_(origin(const_cast<void*>(object))); }
    void set(void* object, double value) const { set_(origin(object), value); }

    // The same property for a derived class: `upcast` takes a pointer to the derived class to
    // the class this property currently stands for.
    [[nodiscard]] ErasedProperty throughUpcast(Upcast upcast) const;

    [[nodiscard]] explicit operator bool() const { return get_ && set_; }

private:
    [[nodiscard]] void* origin(void* object) const {
        for (std::uint8_t i = 0; i < upcastCount_; ++i) {
            object = upcasts_[i](object);
        }
        return object;
    }

    Getter get_;
    Setter set_;
    // Applied in order: the most derived class's cast first.
    std::array<Upcast, kMaxUpcasts> upcasts_{};
    std::uint8_t upcastCount_ = 0;
};

} // namespace platform
