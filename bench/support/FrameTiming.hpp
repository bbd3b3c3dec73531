#pragma once

#include "tests/support/AllocationCounter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The value below which a share q of the samples lie (q = 1: the largest).
inline double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

inline double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The processor time this thread has used, in milliseconds: unlike the wall clock it does not
// count the time other programs on a shared machine hold the processor.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// Times frames in two parts, the update and the render, and counts the heap allocations made
// while rendering. Room for the frames is taken up front, so timing allocates nothing.
class FrameTimer {
public:
    explicit FrameTimer(int frames) {
        updateMs_.reserve(static_cast<std::size_t>(frames));
        renderMs_.reserve(static_cast<std::size_t>(frames));
        frameMs_.reserve(static_cast<std::size_t>(frames));
    }

    template <class Update, class Render> void time(Update&& update, Render&& render) {
        const auto t0 = Clock::now();
        update();
        const auto t1 = Clock::now();
        const std::size_t a0 = allocation_counter::count();
        render();
        renderAllocations_ += allocation_counter::count() - a0;
        const auto t2 = Clock::now();
        updateMs_.push_back(msBetween(t0, t1));
        renderMs_.push_back(msBetween(t1, t2));
        frameMs_.push_back(msBetween(t0, t2));
    }

    // "  update : median ..., p99 ..." and the same for the render.
    void printUpdateAndRender() const {
        std::printf("  update : median %.3f ms, p99 %.3f ms\n", percentile(updateMs_, 0.5),
                    percentile(updateMs_, 0.99));
        std::printf("  render : median %.3f ms, p99 %.3f ms\n", percentile(renderMs_, 0.5),
                    percentile(renderMs_, 0.99));
    }
    void printWholeFrame() const {
        std::printf("  frame  : median %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(frameMs_, 0.5),
                    percentile(frameMs_, 0.99), percentile(frameMs_, 1.0));
    }

    [[nodiscard]] std::size_t renderAllocations() const { return renderAllocations_; }

private:
    std::vector<double> updateMs_;
    std::vector<double> renderMs_;
    std::vector<double> frameMs_;
    std::size_t renderAllocations_ = 0;
};

} // namespace bench
