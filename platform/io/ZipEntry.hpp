#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One entry of a ZIP archive as its directory lists it.
struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0; // as the archive declares it
    bool directory = false;
    bool symlink = false; // a Unix symbolic link: its bytes name another path
};

} // namespace platform
