#pragma once

#include "framework/utils/SingletonRegistry.hpp"
#include "platform/core/Singleton.hpp"

namespace halcyon {

// The framework's services are the program's singletons like any other.
template <class T> using Singleton = platform::Singleton<T>;

} // namespace halcyon
