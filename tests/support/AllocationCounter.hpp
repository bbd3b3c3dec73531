#pragma once

#include <cstddef>

// Counts calls of the global operator new in the program that links it (AllocationCounter.cpp
// replaces it), so a test or a benchmark can show that a frame allocates nothing.
namespace allocation_counter {
std::size_t count();
}
