#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace platform {

// Holds a windowed run to its frame rate whatever the monitor refreshes at: each frame waits
// for its own deadline (start + n steps), so the game, which moves by the frame, keeps its
// tempo on a 144 Hz monitor as on a 60 Hz one. When the monitor's vertical sync already gives
// the rate, the present does the waiting, as long as it is seen to: some renderers (SDL's
// software one) report vertical sync and return at once, so the frames are timed in blocks
// and the pacer takes over when a block passes well short of its time. It also keeps the
// intervals between frame starts, to show how steady the pacing was.
class FramePacer {
public:
    struct Figures {
        std::uint64_t intervals = 0;
        double meanMs = 0;
        double medianMs = 0;
        double p99Ms = 0;
        double maxMs = 0;
    };

    // `now` reads seconds on a monotonic clock; `sleep` waits about that many seconds.
    FramePacer(double framesPerSecond, std::function<double()> now, std::function<void(double)> sleep);

    // True when a display refreshing at `refreshHz` paces this rate by itself.
    [[nodiscard]] bool refreshMatches(int refreshHz) const;
    // Vertical sync is said to be in use: frames are not held back here while presenting is
    // measured to wait.
    void setPresentPaces(bool on) {
        presentPaces_ = on;
        checkCount_ = 0;
        checkSum_ = 0;
    }
    [[nodiscard]] bool presentPaces() const { return presentPaces_; }
    // Frames timed before the present's waiting is judged, and the share of their time they
    // must take.
    static constexpr int CHECK_FRAMES = 12;
    static constexpr double CHECK_SHARE = 0.8;
    // The stretch before a deadline spent spinning instead of sleeping.
    static constexpr double MIN_SPIN_SECONDS = 0.0003;
    static constexpr double MAX_SPIN_SECONDS = 0.004;
    [[nodiscard]] double spinSeconds() const { return spinSeconds_; }

    // Call at the start of each frame: waits for its deadline (unless the present paces) and
    // returns the time since the previous frame started.
    double beginFrame();

    [[nodiscard]] Figures figures() const;
    [[nodiscard]] double step() const { return step_; }

private:
    void record(double interval);
    void checkPresentWaits(double interval);
    void learnOvershoot(double overshoot);

    double step_;
    std::function<double()> now_;
    std::function<void(double)> sleep_;
    bool presentPaces_ = false;
    double spinSeconds_ = 0.002; // until sleeps have been seen
    double overshoot_ = 0.0;
    int checkCount_ = 0;
    double checkSum_ = 0;
    bool started_ = false;
    double deadline_ = 0;
    double lastStart_ = 0;
    // Intervals in tenths of a millisecond; the last bin holds everything from 200 ms.
    std::array<std::uint64_t, 2001> bins_{};
    std::uint64_t count_ = 0;
    double sum_ = 0;
    double max_ = 0;
};

} // namespace platform
