#include "platform/app/FramePacer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

FramePacer::FramePacer(double framesPerSecond, std::function<double()> now, std::function<void(double)> sleep)
    : step_(1.0 / framesPerSecond)
    , now_(std::move(now))
    , sleep_(std::move(sleep)) {}

bool FramePacer::refreshMatches(int refreshHz) const {
    return refreshHz > 0 && std::abs(static_cast<double>(refreshHz) - 1.0 / step_) < 1.5;
}

double FramePacer::beginFrame() {
    double start = now_();
    if (!started_) {
        started_ = true;
        deadline_ = start + step_;
        lastStart_ = start;
        return step_;
    }
    if (!presentPaces_) {
        // Sleep short of the deadline, then spin the last stretch. Sleeps overshoot by up to a
        // millisecond or two on a busy machine and far less on an idle one: the stretch follows
        // the overshoots seen, so an idle machine does not burn a tenth of a core spinning.
        while (true) {
            start = now_();
            const double left = deadline_ - start;
            if (left <= 0) {
                break;
            }
            if (left > spinSeconds_) {
                const double asked = left - spinSeconds_;
                sleep_(asked);
                learnOvershoot(now_() - start - asked);
            }
        }
        // A frame that ran long moves the schedule instead of rushing the next ones.
        deadline_ = std::max(deadline_ + step_, start + step_ * 0.5);
    }
    const double interval = start - lastStart_;
    lastStart_ = start;
    record(interval);
    if (presentPaces_) {
        checkPresentWaits(interval);
    }
    return interval;
}

void FramePacer::checkPresentWaits(double interval) {
    checkSum_ += interval;
    if (++checkCount_ < CHECK_FRAMES) {
        return;
    }
    if (checkSum_ < CHECK_SHARE * CHECK_FRAMES * step_) {
        // The present returned without waiting for the display: hold frames here from now on.
        presentPaces_ = false;
        deadline_ = lastStart_ + step_;
    }
    checkCount_ = 0;
    checkSum_ = 0;
}

void FramePacer::learnOvershoot(double overshoot) {
    // Up at once to a longer overshoot, down slowly; a margin above it, within bounds.
    overshoot_ = std::max(overshoot, overshoot_ * 0.98 + overshoot * 0.02);
    spinSeconds_ = std::clamp(overshoot_ * 1.5 + 0.0002, MIN_SPIN_SECONDS, MAX_SPIN_SECONDS);
}

void FramePacer::record(double interval) {
    const auto bin = static_cast<std::size_t>(std::clamp(interval * 10000.0, 0.0, 2000.0));
    ++bins_[bin];
    ++count_;
    sum_ += interval;
    max_ = std::max(max_, interval);
}

FramePacer::Figures FramePacer::figures() const {
    Figures f;
    f.intervals = count_;
    if (count_ == 0) {
        return f;
    }
    f.meanMs = sum_ / static_cast<double>(count_) * 1000.0;
    f.maxMs = max_ * 1000.0;
    auto quantile = [this](double q) {
        const auto wanted = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(count_)));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < bins_.size(); ++i) {
            seen += bins_[i];
            if (seen >= std::max<std::uint64_t>(wanted, 1)) {
                return (static_cast<double>(i) + 0.5) / 10.0;
            }
        }
        return max_ * 1000.0;
    };
    f.medianMs = quantile(0.5);
    f.p99Ms = quantile(0.99);
    return f;
}

} // namespace platform
