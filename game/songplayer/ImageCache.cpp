/*
 * Finds the picture files of the albums and the promotion icon, decodes them and fills shared
 * Picture objects in place. init() calls start() for each name; start() makes or reuses the
 * Picture and hands a fill callback to load_, to a timer, or runs it at once when there are no
 * timers. The folders and the loader have to be set before init(), since addresses and the way of
 * decoding are chosen there.
 */
#include "game/songplayer/ImageCache.hpp"

#include "framework/Core.hpp"
#include "game/appdata/AppData.hpp"
#include "platform/display/Picture.hpp"
#include "platform/io/PictureLoader.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <algorithm>

namespace keyrush {

namespace {
const std::filesystem::path kShipped = std::filesystem::path("assets") / "metadata";
const std::filesystem::path kDownloaded = "assets";
constexpr const char* kPromoIcon = "promoIcon.png";
constexpr const char* kAlbumDefault = "albumDefault.png";

bool isFile(const std::filesystem::path& path) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

std::optional<platform::PixelImage> decode(const std::filesystem::path& path) {
    auto result = platform::PictureLoader::decodeFile(path);
    if (!result.ok()) {
        return std::nullopt;
    }
    return std::move(result).value();
}
} // namespace

std::string ImageCache::albumPictureName(int albumId) {
    return "album000" + std::to_string(albumId) + ".png";
}

std::filesystem::path ImageCache::albumPictureAddress(int albumId) const {
    const std::string name = albumPictureName(albumId);
    // With an empty folder the path would be relative and be looked up in the working directory.
    if (!folders_.writable.empty()) {
        const auto downloaded = folders_.writable / kDownloaded / name;
        if (isFile(downloaded)) {
            return downloaded;
        }
    }
    const auto shipped = folders_.install / kShipped / name;
    if (isFile(shipped)) {
        return shipped;
    }
    // The default is returned without a check; if it is missing too, decoding fails and the
    // picture stays empty.
    return folders_.install / kShipped / kAlbumDefault;
}

std::filesystem::path ImageCache::promoIconAddress() const {
    if (!folders_.writable.empty()) {
        const auto downloaded = folders_.writable / kDownloaded / kPromoIcon;
        if (isFile(downloaded)) {
            return downloaded;
        }
    }
    return folders_.install / kShipped / kPromoIcon;
}

void ImageCache::useLoader(const std::shared_ptr<platform::PictureLoader>& loader) {
    // Clearing load_ sends start() back to decoding on the main thread.
    if (!loader) {
        load_ = {};
        return;
    }
    std::weak_ptr<platform::PictureLoader> weak = loader;
    // The weak pointer keeps this cache from prolonging the loader's life. Once the loader is gone
    // a request is dropped without calling done, and its picture keeps what it had.
    load_ = [weak](const std::filesystem::path& path,
                   std::function<void(std::optional<platform::PixelImage>)> done) {
        auto locked = weak.lock();
        if (!locked) {
            return;
        }
        locked->loadFile(path, [done = std::move(done)](platform::IoResult<platform::PixelImage> result) {
            if (result.ok()) {
                done(std::move(result).value());
            } else {
                done(std::nullopt);
            }
        });
    };
}

void ImageCache::init() {
    // Raised before any start(), so that callbacks still pending from an earlier init() see
    // another number and fill nothing.
    ++generation_;
    const int albums = static_cast<int>(AppData::getInstance().albums.size());
    for (int n = 1; n <= albums; ++n) {
        start("album" + std::to_string(n), albumPictureAddress(n), ALBUM_PICTURE_UNITS);
    }
    start("promoIcon", promoIconAddress(), PROMO_ICON_UNITS);
    // Back to zero after the loop, so a later init() spaces its decodes from the first delay
    // again.
    mainThreadDecodes_ = 0;
}

void ImageCache::start(const std::string& name, const std::filesystem::path& address, double units) {
    // A repeated init() reuses the object, so displays that already hold it get the new pixels.
    auto picture = find(name);
    if (!picture) {
        picture = std::make_shared<platform::Picture>(platform::PixelImage{});
        loaders_.push_back({name, picture});
    }
    const std::uint64_t generation = generation_;
    // Needs the cache to be owned by a shared_ptr already.
    std::weak_ptr<ImageCache> self = std::static_pointer_cast<ImageCache>(shared_from_this());
    std::weak_ptr<platform::Picture> target = picture;
    auto fill = [self, target, generation, units](std::optional<platform::PixelImage> pixels) {
        auto cache = self.lock();
        auto filled = target.lock();
        // A missing or broken file leaves the picture empty: nothing is drawn in its place.
        if (!cache || !filled || cache->generation_ != generation || !pixels || pixels->empty()) {
            return;
        }
        // The width is fixed and the height follows the file's proportions: 380 x 400 pixels for
        // 190 units give 2 pixels per unit and a height of 200 units.
        const double perUnit = pixels->width / units;
        const double w = units;
        const double h = pixels->height / perUnit;
        filled->replace(std::move(*pixels), w, h, perUnit);
    };
    if (load_) {
        load_(address, std::move(fill));
        return;
    }
    auto* timers = halcyon::Core::exists() ? halcyon::Core::getInstance().timers() : nullptr;
    if (timers == nullptr) {
        fill(decode(address));
        return;
    }
    // Decoded on the main thread, so after the start-up's first frames and one a frame: a picture
    // costs several milliseconds, and the game's first screen should not wait for any of them.
    const std::int64_t delay = FIRST_DECODE_DELAY_MS + DECODE_SPACING_MS * mainThreadDecodes_++;
    // The first picture is decoded after 400 ms, the second after 417 and the third after 434.
    timers->callLater(delay, [address, fill = std::move(fill)]() mutable { fill(decode(address)); });
}

std::shared_ptr<platform::Picture> ImageCache::find(const std::string& name) const {
    const auto it =
        std::find_if(loaders_.begin(), loaders_.end(), [&](const Loader& l) { return l.name == name; });
    return it == loaders_.end() ? nullptr : it->picture;
}

std::shared_ptr<platform::Picture> ImageCache::getAlbumBitmapData(int albumId) const {
    return find("album" + std::to_string(albumId));
}

std::shared_ptr<platform::Picture> ImageCache::getPromoIconBitmapData() const {
    return find("promoIcon");
}

} // namespace keyrush
