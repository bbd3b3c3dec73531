#pragma once

#include "platform/core/PixelImage.hpp"
#include "platform/io/IoResult.hpp"

#include <filesystem>
#include <string>

namespace platform {

// The desktop's share sheet: the picture and the text of a share are written side by side
// into the user's pictures folder, where the player can pick them up.
class ShareFolder {
public:
    struct Shared {
        std::filesystem::path picture;
        std::filesystem::path text;
    };

    explicit ShareFolder(std::filesystem::path folder);
    // $XDG_PICTURES_DIR (as the user's folder settings name it), else ~/Pictures.
    [[nodiscard]] static std::filesystem::path defaultFolder();

    [[nodiscard]] IoResult<Shared> share(const PixelImage& snapshot, const std::string& text,
                                         const std::string& link, const std::string& stamp) const;

private:
    std::filesystem::path folder_;
};

} // namespace platform
