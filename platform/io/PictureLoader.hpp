#pragma once

#include "platform/core/CompletionQueue.hpp"
#include "platform/core/PixelImage.hpp"
#include "platform/io/IoResult.hpp"
#include "platform/io/PictureRequest.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace platform {

// Decodes PNG pictures on a worker thread into premultiplied RGBA and hands each result to
// the main thread through the completion queue. Callbacks run only on the main thread, in
// the order the pictures were asked for; a cancelled request, or one whose loader is gone,
// never calls back.
class PictureLoader {
public:
    using Callback = std::function<void(IoResult<PixelImage>)>;

    explicit PictureLoader(CompletionQueue& completions);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    PictureRequest loadFile(std::filesystem::path path, Callback callback);
    PictureRequest loadBytes(std::vector<std::uint8_t> bytes, Callback callback);
    // Main thread.
    void cancel(PictureRequest request);

    [[nodiscard]] std::thread::id workerThreadId() const { return worker_.get_id(); }

    // The decoding itself, on the calling thread.
    [[nodiscard]] static IoResult<PixelImage> decodeFile(const std::filesystem::path& path);
    [[nodiscard]] static IoResult<PixelImage> decodeBytes(const std::vector<std::uint8_t>& bytes);

private:
    struct Job {
        std::uint64_t id = 0;
        std::filesystem::path path; // empty when decoding bytes
        std::vector<std::uint8_t> bytes;
        Callback callback;
    };
    // Main-thread state the posted results check before calling back.
    struct Requests {
        std::unordered_set<std::uint64_t> pending; // asked for, not cancelled, not delivered
    };

    PictureRequest enqueue(Job job);
    void run();

    CompletionQueue& completions_;
    std::shared_ptr<Requests> requests_ = std::make_shared<Requests>();
    std::mutex mutex_; // guards jobs_ and stopping_ between the main thread and the worker
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::uint64_t nextId_ = 1;
    std::thread worker_;
};

} // namespace platform
