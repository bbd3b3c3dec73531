#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace halcyon {

// Qualified class names ("halcyon.controllers::Updater") for the classes that are
// looked up or created by name. Filled once at start-up by HALCYON_REGISTER_CLASS /
// HALCYON_REGISTER_CREATABLE_CLASS in each class's source file.
class ClassRegistry {
public:
    static ClassRegistry& instance();

    void registerClass(std::type_index type, std::string qualifiedName);

    template <class Base>
    void registerFactory(std::type_index type, std::function<std::shared_ptr<Base>()> factory) {
        factories_[Key{type, std::type_index(typeid(Base))}] = [f = std::move(factory)]() {
            return std::static_pointer_cast<void>(f());
        };
    }

    // "package.path::Class" for registered classes; otherwise the demangled C++ name.
    [[nodiscard]] std::string qualifiedName(std::type_index type) const;
    // Accepts "a.b::C" and the dotted form "a.b.C".
    [[nodiscard]] std::optional<std::type_index> classFromName(std::string_view name) const;

    template <class Base> [[nodiscard]] std::shared_ptr<Base> create(std::type_index type) const {
        auto it = factories_.find(Key{type, std::type_index(typeid(Base))});
        if (it == factories_.end()) {
            return nullptr;
        }
        return std::static_pointer_cast<Base>(it->second());
    }

private:
    ClassRegistry() = default;

    struct Key {
        std::type_index type;
        std::type_index base;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return k.type.hash_code() * 31U + k.base.hash_code(); }
    };

    static std::string dotted(std::string_view name);

    std::unordered_map<std::type_index, std::string> names_;
    std::unordered_map<std::string, std::type_index> byDottedName_;
    std::unordered_map<Key, std::function<std::shared_ptr<void>()>, KeyHash> factories_;
};

namespace detail {
template <class T> struct ClassRegistration {
    explicit ClassRegistration(const char* name) {
        ClassRegistry::instance().registerClass(std::type_index(typeid(T)), name);
    }
};
template <class T, class Base> struct CreatableRegistration {
    explicit CreatableRegistration(const char* name) {
        ClassRegistry::instance().registerClass(std::type_index(typeid(T)), name);
        ClassRegistry::instance().registerFactory<Base>(
            std::type_index(typeid(T)), [] { return std::shared_ptr<Base>(std::make_shared<T>()); });
    }
};
} // namespace detail

} // namespace halcyon

#define HALCYON_CONCAT_INNER(a, b) a##b
#define HALCYON_CONCAT(a, b) HALCYON_CONCAT_INNER(a, b)

// Names a class: HALCYON_REGISTER_CLASS(halcyon::Updater, "halcyon.controllers::Updater")
#define HALCYON_REGISTER_CLASS(Type, name)                                                                   \
    namespace {                                                                                              \
    const ::halcyon::detail::ClassRegistration<Type> HALCYON_CONCAT(halcyonClassRegistration,                \
                                                                    __LINE__){name};                         \
    }

// Names a class and lets it be created by name as a Base (it needs a default constructor).
#define HALCYON_REGISTER_CREATABLE_CLASS(Type, Base, name)                                                   \
    namespace {                                                                                              \
    const ::halcyon::detail::CreatableRegistration<Type, Base> HALCYON_CONCAT(halcyonClassRegistration,      \
                                                                              __LINE__){name};               \
    }
