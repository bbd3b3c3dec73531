/*
 * Maps C++ types to qualified names and back; registerClass fills both directions, and lookups by
 * name go through the dotted form so either spelling matches.
 */
#include "framework/utils/ClassRegistry.hpp"

#include <cstdlib>
#include <cxxabi.h>

namespace halcyon {

ClassRegistry& ClassRegistry::instance() {
    // Built on first use, since registrations run during static initialisation, whose order
    // between source files is not fixed.
    static ClassRegistry registry;
    return registry;
}

// Replaces the last "::" by a dot: "a.b::C" becomes "a.b.C", one character shorter, and a name
// without "::" stays as it is.
std::string ClassRegistry::dotted(std::string_view name) {
    const auto pos = name.rfind("::");
    if (pos == std::string_view::npos) {
        return std::string(name);
    }
    std::string out;
    out.reserve(name.size() - 1);
    out.append(name.substr(0, pos)).append(".").append(name.substr(pos + 2));
    return out;
}

void ClassRegistry::registerClass(std::type_index type, std::string qualifiedName) {
    // Must come before the next statement, which moves the name away.
    byDottedName_.insert_or_assign(dotted(qualifiedName), type);
    names_.insert_or_assign(type, std::move(qualifiedName));
}

std::string ClassRegistry::qualifiedName(std::type_index type) const {
    if (auto it = names_.find(type); it != names_.end()) {
        return it->second;
    }
    int status = 0;
    // The demangled text is allocated with malloc, so it is released with free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::optional<std::type_index> ClassRegistry::classFromName(std::string_view name) const {
    if (auto it = byDottedName_.find(dotted(name)); it != byDottedName_.end()) {
        return it->second;
    }
    return std::nullopt;
}

} // namespace halcyon
