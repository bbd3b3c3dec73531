#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace halcyon {

// A weak, type-aware reference to a target or owner. The dynamic class is captured
// when the reference is made (the object is fully built by then, since it is held by a
// shared_ptr), so records of objects that have gone can still be dropped by class.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}

    template <class T>
    ObjectRef(const std::shared_ptr<T>& object) // NOLINT: implicit on purpose, like a pointer
    {
        static_assert(std::is_polymorphic_v<T>, "owners and targets must be polymorphic");
        if (object) {
            weak_ = std::static_pointer_cast<const void>(
                std::shared_ptr<const void>(object, dynamic_cast<const void*>(object.get())));
            address_ = dynamic_cast<const void*>(object.get());
            type_ = typeid(*object);
        }
    }

    template <class T>
    ObjectRef(const std::weak_ptr<T>& object)
        : ObjectRef(object.lock()) {}

    [[nodiscard]] bool empty() const { return address_ == nullptr; }
    [[nodiscard]] bool expired() const { return !empty() && weak_.expired(); }
    [[nodiscard]] bool alive() const { return !empty() && !weak_.expired(); }
    // The most derived object's address; compares identity, never dereferenced.
    [[nodiscard]] const void* address() const { return address_; }
    [[nodiscard]] std::type_index type() const { return type_; }
    [[nodiscard]] bool isExactly(std::type_index type) const { return !empty() && type_ == type; }

    template <class T> [[nodiscard]] bool isExactly() const { return isExactly(std::type_index(typeid(T))); }

    template <class T> [[nodiscard]] std::shared_ptr<T> lockAs() const {
        auto locked = weak_.lock();
        if (!locked || type_ != std::type_index(typeid(T))) {
            return nullptr;
        }
        return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(locked));
    }

    [[nodiscard]] bool sameObject(const ObjectRef& other) const { return address_ == other.address_; }

private:
    std::weak_ptr<const void> weak_;
    const void* address_ = nullptr;
    std::type_index type_ = typeid(void);
};

} // namespace halcyon
