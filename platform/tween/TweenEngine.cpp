#include "platform/tween/TweenEngine.hpp"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

bool sameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

TweenEngine::TweenEngine() {
    active_.reserve(64);
    incoming_.reserve(16);
    retiring_.reserve(64);
    spare_.reserve(64);
}

std::unique_ptr<PropertyTween> TweenEngine::takePropertyTween(TweenRoom room) {
    if (spare_.empty()) {
        return std::make_unique<PropertyTween>();
    }
    // A chain takes the record that has held the longest chain: a long sequence then finds room
    // made by an earlier one instead of growing a fresh record. A single step takes the least
    // room that fits it (the few spares make these scans cheap).
    const auto better = [room](std::size_t slots, std::size_t bestSlots) {
        if (room == TweenRoom::Chain) {
            return slots > bestSlots;
        }
        return slots > 0 && (bestSlots == 0 || slots < bestSlots);
    };
    auto best = spare_.end() - 1;
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        if (better((*it)->stepSlots(), (*best)->stepSlots())) {
            best = it;
        }
    }
    std::swap(*best, spare_.back());
    auto tween = std::move(spare_.back());
    spare_.pop_back();
    return tween;
}

TweenHandle TweenEngine::add(std::unique_ptr<Animation> animation, void* target) {
    if (target == nullptr) {
        retire(std::move(animation));
        return {};
    }
    const TweenHandle handle{nextId_++};
    animation->setId(handle.id);
    animation->begin(target);
    (advancing_ ? incoming_ : active_).push_back(std::move(animation));
    return handle;
}

void TweenEngine::stop(TweenHandle handle) {
    for (auto* list : {&active_, &incoming_}) {
        for (auto& animation : *list) {
            if (animation->id() == handle.id) {
                animation->stop();
            }
        }
    }
    compact();
}

void TweenEngine::stopTarget(const std::weak_ptr<const void>& target) {
    for (auto* list : {&active_, &incoming_}) {
        for (auto& animation : *list) {
            if (sameOwner(animation->target(), target)) {
                animation->stop();
            }
        }
    }
    compact();
}

void TweenEngine::stopAll() {
    for (auto* list : {&active_, &incoming_}) {
        for (auto& animation : *list) {
            animation->stop();
        }
    }
    compact();
}

bool TweenEngine::isActive(TweenHandle handle) const {
    const auto matches = [&](const auto& a) {
        return a->id() == handle.id && !a->stopped();
    };
    return std::ranges::any_of(active_, matches) || std::ranges::any_of(incoming_, matches);
}

bool TweenEngine::isTweening(const std::weak_ptr<const void>& target) const {
    const auto matches = [&](const auto& a) {
        return !a->stopped() && sameOwner(a->target(), target);
    };
    return std::ranges::any_of(active_, matches) || std::ranges::any_of(incoming_, matches);
}

std::size_t TweenEngine::activeCount() const {
    const auto live = [](const auto& a) {
        return !a->stopped();
    };
    return static_cast<std::size_t>(std::ranges::count_if(active_, live) +
                                    std::ranges::count_if(incoming_, live));
}

void TweenEngine::advance(double dt) {
    advancing_ = true;
    // Index loop: actions may add animations (they wait in incoming_) or stop any of them.
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Animation& animation = *active_[i];
        if (animation.stopped()) {
            continue;
        }
        const std::shared_ptr<void> target = animation.target().lock();
        if (!target) {
            animation.stop();
            continue;
        }
        if (!animation.advance(dt, target.get())) {
            animation.stop();
        }
    }
    advancing_ = false;
    compact();
}

void TweenEngine::compact() {
    if (advancing_) {
        return;
    }
    // Only pointers move here; no action or destructor runs until the lists are whole again.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        if (active_[i]->stopped()) {
            retiring_.push_back(std::move(active_[i]));
        } else {
            if (kept != i) {
                active_[kept] = std::move(active_[i]);
            }
            ++kept;
        }
    }
    active_.resize(kept);
    for (auto& animation : incoming_) {
        (animation->stopped() ? retiring_ : active_).push_back(std::move(animation));
    }
    incoming_.clear();
    if (retiringNow_) {
        return; // the outer call below takes whatever this one added
    }
    retiringNow_ = true;
    // Letting go of a record's actions may run destructors that stop or start animations.
    for (std::size_t i = 0; i < retiring_.size(); ++i) {
        retire(std::move(retiring_[i]));
    }
    retiring_.clear();
    retiringNow_ = false;
}

void TweenEngine::retire(std::unique_ptr<Animation> animation) {
    if (dynamic_cast<PropertyTween*>(animation.get()) == nullptr) {
        return; // other kinds are simply freed
    }
    std::unique_ptr<PropertyTween> tween(static_cast<PropertyTween*>(animation.release()));
    tween->recycle();
    spare_.push_back(std::move(tween));
}

void TweenEngine::install(FrameLoop& loop) {
    loop.add(FramePhase::Animations, [this](double dt) { advance(dt); });
}

} // namespace platform
