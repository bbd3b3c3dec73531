/*
 * Turns PNG data into premultiplied RGBA pixels, either directly or on one worker thread. A load
 * gets an id, which is noted in requests_, and a job in jobs_; run() takes jobs in order, decodes
 * them through toPixels() and posts an action that calls back if the id is still pending. The
 * mutex covers jobs_ and stopping_, while requests_ and nextId_ need no lock because they belong
 * to the main thread.
 */
#include "platform/io/PictureLoader.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <limits>

namespace platform {
namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Takes over rw and closes it on every path once it is known not to be null. The name in what is
// used only in messages.
IoResult<PixelImage> toPixels(SDL_RWops* rw, const std::string& what) {
    using Result = IoResult<PixelImage>;
    if (rw == nullptr) {
        return Result::failure("cannot read " + what + ": " + SDL_GetError());
    }
    // IMG_isPNG() puts the stream back where it was, so decoding starts from the first byte.
    if (IMG_isPNG(rw) == 0) {
        SDL_RWclose(rw);
        return Result::failure("not a PNG picture: " + what);
    }
    const Surface loaded(IMG_LoadPNG_RW(rw));
    SDL_RWclose(rw);
    if (!loaded) {
        return Result::failure("cannot decode " + what + ": " + IMG_GetError());
    }
    // A PNG may be palette or greyscale. RGBA32 means the byte order R, G, B, A on any machine,
    // which the loops below rely on.
    const Surface rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        return Result::failure("cannot convert " + what + ": " + SDL_GetError());
    }
    PixelImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(image.stride() * static_cast<std::size_t>(image.height));
    SDL_LockSurface(rgba.get());
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int row = 0; row < image.height; ++row) {
        // Surface rows may be padded to pitch bytes, so they are copied one at a time.
        std::memcpy(image.rgba.data() + image.stride() * static_cast<std::size_t>(row),
                    source + static_cast<std::ptrdiff_t>(rgba->pitch) * row, image.stride());
    }
    SDL_UnlockSurface(rgba.get());
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned alpha = image.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 127 rounds to nearest: colour 200 at alpha 128 gives 25727 / 255 = 100. Alpha
            // 255 leaves the colour unchanged and alpha 0 makes it 0.
            image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * alpha + 127U) / 255U);
        }
    }
    return Result::success(std::move(image));
}

} // namespace

PictureLoader::PictureLoader(CompletionQueue& completions)
    : completions_(completions) {
    IMG_Init(IMG_INIT_PNG);
    // Started last, because run() uses the other members at once.
    worker_ = std::thread([this] { run(); });
}

PictureLoader::~PictureLoader() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep. Waiting jobs are dropped; one being decoded is finished before join() returns.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    worker_.join();
}

IoResult<PixelImage> PictureLoader::decodeFile(const std::filesystem::path& path) {
    return toPixels(SDL_RWFromFile(path.c_str(), "rb"), path.string());
}

IoResult<PixelImage> PictureLoader::decodeBytes(const std::vector<std::uint8_t>& bytes) {
    // SDL takes the size as an int, so a larger one would be cut short.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return IoResult<PixelImage>::failure("picture bytes too large");
    }
    return toPixels(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), "picture bytes");
}

PictureRequest PictureLoader::loadFile(std::filesystem::path path, Callback callback) {
    return enqueue(Job{0, std::move(path), {}, std::move(callback)});
}

PictureRequest PictureLoader::loadBytes(std::vector<std::uint8_t> bytes, Callback callback) {
    return enqueue(Job{0, {}, std::move(bytes), std::move(callback)});
}

PictureRequest PictureLoader::enqueue(Job job) {
    // Ids start at 1, which leaves 0 to mean no request.
    const PictureRequest request{nextId_++};
    job.id = request.id;
    requests_->pending.insert(request.id);
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return request;
}

void PictureLoader::cancel(PictureRequest request) {
    // The job stays queued and is still decoded; its result is then discarded. Unknown or
    // delivered ids have no effect.
    requests_->pending.erase(request.id);
}

void PictureLoader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                break;
            }
            // The job is moved out so that decoding runs without the lock and enqueue() is not
            // held up.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto result = job.path.empty() ? decodeBytes(job.bytes) : decodeFile(job.path);
        // The shared_ptr copy keeps the result movable into a copyable action.
        auto shared = std::make_shared<IoResult<PixelImage>>(std::move(result));
        completions_.post([requests = std::weak_ptr<Requests>(requests_), id = job.id,
                           callback = std::move(job.callback), shared] {
            const auto live = requests.lock();
            // Erasing the id both detects a cancel and marks the request delivered. The action
            // holds no pointer to the loader, so it may run after the loader is gone.
            if (!live || live->pending.erase(id) == 0) {
                return;
            }
            if (callback) {
                callback(std::move(*shared));
            }
        });
    }
    // SDL keeps its error text per thread; this thread is not SDL's, so free it here.
    SDL_TLSCleanup();
}

} // namespace platform
