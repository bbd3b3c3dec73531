#pragma once

#include "platform/core/SingletonRegistry.hpp"

namespace halcyon {

// The framework's singletons share the program's one registry.
using SingletonRegistry = platform::SingletonRegistry;

} // namespace halcyon
