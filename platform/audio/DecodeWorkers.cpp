/*
 * Runs queued jobs first in, first out on a fixed set of threads, or on the caller's own thread
 * when there are none.
 */
#include "platform/audio/DecodeWorkers.hpp"

namespace platform {

DecodeWorkers::DecodeWorkers(int threads) {
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this](std::stop_token stop) { run(stop); });
    }
}

DecodeWorkers::~DecodeWorkers() {
    for (auto& thread : threads_) {
        thread.request_stop();
    }
    wake_.notify_all();
    threads_.clear(); // joins
}

void DecodeWorkers::submit(Job job) {
    if (threads_.empty()) {
        job();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DecodeWorkers::run(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // After a stop request this still returns true while jobs are left, so the queue is
            // worked off before the destructor's join ends.
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace platform
