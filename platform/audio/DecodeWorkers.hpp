#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A few threads for decoding, so loading samples never blocks a frame. Jobs touch no
// game state: they decode and post their result to the main thread's completion queue.
// The job list is the one lock here (besides the completion queue's own).
class DecodeWorkers {
public:
    using Job = std::function<void()>;

    // With 0 threads every job runs inside submit(): headless runs use that, so a load
    // is finished on the same frame in every run and the whole run stays reproducible.
    explicit DecodeWorkers(int threads = 2);
    ~DecodeWorkers();
    DecodeWorkers(const DecodeWorkers&) = delete;
    DecodeWorkers& operator=(const DecodeWorkers&) = delete;

    void submit(Job job);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::vector<std::jthread> threads_;
};

} // namespace platform
