#pragma once

#include "platform/display/Picture.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {

// The application's picture library: SVG files named by linkage name
// ("keyrush.display.bmp.TileBottom" is <dir>/keyrush.display.bmp.TileBottom.svg), each loaded
// once and shared by every Bitmap that shows it. It also knows the display scale, so objects
// can measure themselves before they are first drawn.
class PictureLibrary {
public:
    // The process's library (the application runner points it at <install-dir>/assets/library).
    static PictureLibrary& getInstance();

    PictureLibrary() = default;
    explicit PictureLibrary(std::filesystem::path directory)
        : directory_(std::move(directory)) {}

    void setDirectory(std::filesystem::path directory);
    [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

    // The picture of a linkage name; throws std::runtime_error naming the picture when there is
    // no such file or the name is not a plain linkage name.
    [[nodiscard]] std::shared_ptr<Picture> picture(const std::string& linkageName);
    [[nodiscard]] bool has(const std::string& linkageName) const;

    [[nodiscard]] double displayScale() const { return displayScale_; }
    void setDisplayScale(double scale) { displayScale_ = scale > 0.0 ? scale : 1.0; }

    void clear() { cache_.clear(); }

private:
    std::filesystem::path fileOf(const std::string& linkageName) const;

    std::filesystem::path directory_;
    std::unordered_map<std::string, std::shared_ptr<Picture>> cache_;
    double displayScale_ = 1.0;
};

} // namespace platform
