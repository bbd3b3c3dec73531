#pragma once

#include <cstddef>

// Counts calls of the global operator new in this test program (AllocationCounter.cpp
// replaces it), so a test can show that a frame allocates nothing.
namespace allocation_counter {
std::size_t count();
}
