#pragma once

namespace platform {

// Hints to the memory manager at moments where a pause would not hurt. C++ frees memory as
// it goes and has no collector to wake, so both are deliberately empty; they stay as calls so
// the moments the game chose remain visible and a platform with a collector can use them.
class MemoryHints {
public:
    // Finish any pending collection now.
    static void collectNow() {}
    // Collect only if a collection would soon be due anyway.
    static void collectIfImminent() {}
};

} // namespace platform
