#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"
#include "platform/core/PixelImage.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Picture;
class PictureLoader;
} // namespace platform

namespace keyrush {

// The album pictures and the promotion icon, loaded in the background once the catalogue is
// known and handed to the menus. Each name has one picture object from init() on: it is empty
// until its file has been decoded and is filled in place then, so whatever shows it early
// shows it as soon as it arrives.
//
// A picture is looked up in three places: the writable folder (pictures a content archive
// brought), the install folder, and the default album picture.
class ImageCache : public halcyon::Object, public halcyon::Singleton<ImageCache> {
public:
    // Pictures are laid out at this size in design units, whatever their pixel size, so a
    // downloaded picture of any resolution fills the same place as the shipped one.
    static constexpr double ALBUM_PICTURE_UNITS = 190.0;
    static constexpr double PROMO_ICON_UNITS = 128.0;
    static constexpr std::int64_t FIRST_DECODE_DELAY_MS = 400;
    static constexpr std::int64_t DECODE_SPACING_MS = 17;

    // Decodes one file; called back on the main thread, with none when it cannot be read.
    using Load = std::function<void(const std::filesystem::path&,
                                    std::function<void(std::optional<platform::PixelImage>)>)>;

    struct Folders {
        std::filesystem::path install;  // holds assets/metadata/
        std::filesystem::path writable; // holds assets/ of a downloaded archive
    };

    ImageCache() = default;

    // Where pictures are read from; set before init().
    void setFolders(Folders folders) { folders_ = std::move(folders); }
    // How files are decoded. Without one, the files are decoded on the main thread by timers, the
    // first FIRST_DECODE_DELAY_MS after init() and one every DECODE_SPACING_MS after it (at once
    // without timers), which keeps headless runs frame-exact.
    void setLoad(Load load) { load_ = std::move(load); }
    // Decodes on the given loader's worker thread (it must outlive the loads it was given).
    void useLoader(const std::shared_ptr<platform::PictureLoader>& loader);

    // One loader per album of the catalogue ("album1" ... "albumN"), then "promoIcon"; all
    // start at once and nothing waits for them. A second call starts them again.
    void init();

    // The picture of album n (from 1), empty until loaded; null for an album the catalogue
    // does not have.
    [[nodiscard]] std::shared_ptr<platform::Picture> getAlbumBitmapData(int albumId) const;
    [[nodiscard]] std::shared_ptr<platform::Picture> getPromoIconBitmapData() const;

    // "album000" + n + ".png": the number is appended as it is, album 10 is album00010.png.
    [[nodiscard]] static std::string albumPictureName(int albumId);
    [[nodiscard]] std::filesystem::path albumPictureAddress(int albumId) const;
    [[nodiscard]] std::filesystem::path promoIconAddress() const;

private:
    struct Loader {
        std::string name;
        std::shared_ptr<platform::Picture> picture;
    };
    void start(const std::string& name, const std::filesystem::path& address, double units);
    [[nodiscard]] std::shared_ptr<platform::Picture> find(const std::string& name) const;

    Folders folders_;
    Load load_;
    std::vector<Loader> loaders_;
    std::uint64_t generation_ = 0; // loads of an earlier init() fill nothing
    std::int64_t mainThreadDecodes_ = 0;
};

} // namespace keyrush
