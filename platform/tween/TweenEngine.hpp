#pragma once

#include "platform/core/FrameLoop.hpp"
#include "platform/tween/Animation.hpp"
#include "platform/tween/ThrowOptions.hpp"
#include "platform/tween/ThrowTween.hpp"
#include "platform/tween/TweenHandle.hpp"
#include "platform/tween/TweenSequence.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

namespace platform {

// Runs the program's value animations, advanced once per frame by the frame's time.
// Targets are held weakly: an animation whose target is gone drops itself without a call.
// Animations made during a frame before this engine's step move in that same frame;
// animations made by an action during the step start moving in the next frame.
// Stopping an animation never runs its completion actions.
class TweenEngine {
public:
    TweenEngine();
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    // Properties to the given values. A "from" animation shows its start values at once,
    // even during its delay, and a "fromTo" one likewise. Braced lists of values are read in
    // place; nothing is copied into a temporary list.
    template <class T>
    TweenHandle to(const std::shared_ptr<T>& target, double duration,
                   std::initializer_list<TweenValue<T>> values, TweenOptions options = {}) {
        return oneStep(target).to(duration, values, std::move(options)).start();
    }
    template <class T>
    TweenHandle to(const std::shared_ptr<T>& target, double duration,
                   const std::vector<TweenValue<T>>& values, TweenOptions options = {}) {
        return oneStep(target).to(duration, values, std::move(options)).start();
    }
    template <class T>
    TweenHandle from(const std::shared_ptr<T>& target, double duration,
                     std::initializer_list<TweenValue<T>> values, TweenOptions options = {}) {
        return oneStep(target).from(duration, values, std::move(options)).start();
    }
    template <class T>
    TweenHandle from(const std::shared_ptr<T>& target, double duration,
                     const std::vector<TweenValue<T>>& values, TweenOptions options = {}) {
        return oneStep(target).from(duration, values, std::move(options)).start();
    }
    template <class T>
    TweenHandle fromTo(const std::shared_ptr<T>& target, double duration,
                       std::initializer_list<TweenRange<T>> ranges, TweenOptions options = {}) {
        return oneStep(target).fromTo(duration, ranges, std::move(options)).start();
    }
    template <class T>
    TweenHandle fromTo(const std::shared_ptr<T>& target, double duration,
                       const std::vector<TweenRange<T>>& ranges, TweenOptions options = {}) {
        return oneStep(target).fromTo(duration, ranges, std::move(options)).start();
    }
    template <class T> TweenSequence<T> sequence(const std::shared_ptr<T>& target) { return {*this, target}; }

    template <class T>
    TweenHandle throwProperty(const std::shared_ptr<T>& target, const TweenProperty<T>& property,
                              ThrowOptions options) {
        return add(std::make_unique<ThrowTween>(target, property.erased(), std::move(options)), target.get());
    }

    void stop(TweenHandle handle);
    // Stops every animation of this target (matched by ownership, so any pointer to the same
    // object works).
    void stopTarget(const std::weak_ptr<const void>& target);
    template <class T> void stopTarget(const std::shared_ptr<T>& target) {
        stopTarget(std::weak_ptr<const void>(target));
    }
    void stopAll();

    [[nodiscard]] bool isActive(TweenHandle handle) const;
    [[nodiscard]] bool isTweening(const std::weak_ptr<const void>& target) const;
    template <class T> [[nodiscard]] bool isTweening(const std::shared_ptr<T>& target) const {
        return isTweening(std::weak_ptr<const void>(target));
    }
    [[nodiscard]] std::size_t activeCount() const;

    void advance(double dt);
    // Advances in the frame's animation phase.
    void install(FrameLoop& loop);

    // Takes an animation; the target pointer is the live target it belongs to.
    TweenHandle add(std::unique_ptr<Animation> animation, void* target);

    // A chain record to build a sequence in: a finished one when there is one. A chain takes
    // the one with room for the longest chain; a single step the one with the least room that
    // still has a step, so single steps do not take the room long chains made.
    [[nodiscard]] std::unique_ptr<PropertyTween> takePropertyTween(TweenRoom room = TweenRoom::Chain);
    // Finished chain records kept for reuse.
    [[nodiscard]] std::size_t spareCount() const { return spare_.size(); }

private:
    template <class T> TweenSequence<T> oneStep(const std::shared_ptr<T>& target) {
        return {*this, target, TweenRoom::OneStep};
    }
    void compact();
    void retire(std::unique_ptr<Animation> animation);

    std::vector<std::unique_ptr<Animation>> active_;
    std::vector<std::unique_ptr<Animation>> incoming_;
    std::vector<std::unique_ptr<Animation>> retiring_;
    std::vector<std::unique_ptr<PropertyTween>> spare_;
    std::uint64_t nextId_ = 1;
    bool advancing_ = false;
    bool retiringNow_ = false;
};

template <class T>
TweenSequence<T>::TweenSequence(TweenEngine& engine, std::shared_ptr<T> target, TweenRoom room)
    : engine_(engine)
    , target_(std::move(target))
    , tween_(engine.takePropertyTween(room)) {}

template <class T> TweenHandle TweenSequence<T>::start() {
    if (!tween_) {
        return {};
    }
    tween_->attach(std::weak_ptr<void>(target_));
    void* raw = const_cast<void*>(static_cast<const void*>(target_.get()));
    return engine_.add(std::move(tween_), raw);
}

} // namespace platform
