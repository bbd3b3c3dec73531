/*
 * Checks the path of a picture from request to callback. PictureLoader decodes on its worker
 * thread and posts the outcome to a CompletionQueue; the callback runs only when the test thread
 * drains that queue. Cancelling a load or destroying the loader before the drain must keep the
 * callback from running.
 */
#include "platform/io/PictureLoader.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

namespace platform {
namespace {

// A 2x1 picture: opaque red, then half-transparent white.
std::filesystem::path writePng(const std::filesystem::path& folder) {
    // RGBA32 means the bytes lie in R, G, B, A order on any machine. With a single row of 8 bytes,
    // the copy below can ignore the surface's pitch.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    const std::uint8_t values[] = {255, 0, 0, 255, 255, 255, 255, 128};
    std::memcpy(pixels, values, sizeof values);
    const auto path = folder / "two.png";
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    return path;
}

// Drains the queue as the frame loop would until `done` holds (bounded, no time limits).
template <class Done> void pumpUntil(CompletionQueue& queue, Done done) {
    // Gives up after 20000 rounds even if the condition never holds, so callers must check the
    // outcome themselves afterwards.
    for (int i = 0; i < 20000 && !done(); ++i) {
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(PictureLoaderTest, DecodedPictureArrivesOnTheMainThreadPremultiplied) {
    TempFolder temp;
    const auto path = writePng(temp.path());
    CompletionQueue queue;
    PictureLoader loader(queue);
    std::optional<IoResult<PixelImage>> got;
    std::thread::id calledOn;
    loader.loadFile(path, [&](IoResult<PixelImage> result) {
        calledOn = std::this_thread::get_id();
        got.emplace(std::move(result));
    });
    pumpUntil(queue, [&] { return got.has_value(); });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_NE(calledOn, loader.workerThreadId());
    ASSERT_TRUE(got->ok()) << got->error();
    const PixelImage& image = got->value();
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    // Premultiplying scales each colour by its alpha: white at alpha 128 becomes 255 * 128 / 255 =
    // 128, while opaque red is unchanged.
    EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 128, 128, 128, 128}));
}

TEST(PictureLoaderTest, CancelledLoadNeverCallsBackAndFailuresAreResults) {
    TempFolder temp;
    const auto path = writePng(temp.path());
    std::ofstream(temp.path() / "fake.png") << "this is text";
    CompletionQueue queue;
    PictureLoader loader(queue);
    int cancelledCalls = 0;
    std::vector<std::string> order;
    const auto cancelled = loader.loadFile(path, [&](IoResult<PixelImage>) { ++cancelledCalls; });
    // Nothing has been drained yet, so the callback cannot have run, however far the worker has
    // got with the picture.
    loader.cancel(cancelled);
    loader.loadFile(temp.path() / "fake.png",
                    [&](IoResult<PixelImage> r) { order.push_back(r.ok() ? "fake ok" : "fake failed"); });
    loader.loadFile(temp.path() / "missing.png", [&](IoResult<PixelImage> r) {
        order.push_back(r.ok() ? "missing ok" : "missing failed");
    });
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    loader.loadBytes(bytes,
                     [&](IoResult<PixelImage> r) { order.push_back(r.ok() ? "bytes ok" : "bytes failed"); });
    pumpUntil(queue, [&] { return order.size() == 3; });
    // One more drain gives a stray callback of the cancelled load a chance to show up before the
    // count is checked.
    queue.drain();
    // The results arrive in the order of the requests, and an undecodable or missing file is
    // reported through the same callback as a success.
    EXPECT_EQ(order, (std::vector<std::string>{"fake failed", "missing failed", "bytes ok"}));
    EXPECT_EQ(cancelledCalls, 0);
}

TEST(PictureLoaderTest, ResultsForAGoneLoaderAreDropped) {
    TempFolder temp;
    const auto path = writePng(temp.path());
    CompletionQueue queue;
    int calls = 0;
    {
        PictureLoader loader(queue);
        loader.loadFile(path, [&](IoResult<PixelImage>) { ++calls; });
        // Wait for the worker to post, without draining.
        for (int i = 0; i < 20000 && queue.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Proves that a result was already queued when the loader is destroyed at the end of this
        // block; otherwise the zero below would show nothing.
        ASSERT_FALSE(queue.empty());
    }
    queue.drain();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace platform
