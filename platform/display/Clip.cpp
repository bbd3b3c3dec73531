/*
 * Steps a container through numbered frames and shows or hides its registered parts to match.
 * Frame changes go through show, which clamps the number, updates the parts and then calls
 * onFrame. Playing is a flag plus a registration with the stage, made on play and again when the
 * stage changes.
 */
#include "platform/display/Clip.hpp"

#include "platform/display/Stage.hpp"

#include <algorithm>

namespace platform {

Clip::Clip(int totalFrames)
    : totalFrames_(std::max(1, totalFrames)) {}

void Clip::setTotalFrames(int total) {
    totalFrames_ = std::max(1, total);
    if (frame_ > totalFrames_) {
        show(totalFrames_);
    }
}

void Clip::show(int frame) {
    const int f = std::clamp(frame, 1, totalFrames_);
    const bool changed = f != frame_;
    frame_ = f;
    // Parts are refreshed even when the frame stays the same, and before onFrame, so the hook can
    // override their visibility.
    applyLook();
    if (changed) {
        onFrame(frame_);
    }
}

void Clip::applyLook() {
    for (const LookPart& lp : looks_) {
        if (auto part = lp.part.lock()) {
            part->setVisible(std::find(lp.frames.begin(), lp.frames.end(), frame_) != lp.frames.end());
        }
    }
}

void Clip::gotoAndStop(int frame) {
    playing_ = false;
    show(frame);
}

void Clip::gotoAndPlay(int frame) {
    show(frame);
    play();
}

void Clip::play() {
    playing_ = true;
    registerWithStage();
}

void Clip::stop() {
    playing_ = false;
}

void Clip::nextFrame() {
    gotoAndStop(frame_ + 1);
}

void Clip::prevFrame() {
    gotoAndStop(frame_ - 1);
}

void Clip::advance() {
    if (playing_) {
        // With three frames the order is 1, 2, 3, 1.
        show(frame_ >= totalFrames_ ? 1 : frame_ + 1);
    }
}

std::shared_ptr<DisplayObject> Clip::getPart(std::string_view name) const {
    // A queue walked by index while it grows, so a match nearer the clip wins over a deeper one.
    std::vector<const Container*> pending{this};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        for (const auto& child : pending[i]->children()) {
            if (child->name() == name) {
                return child;
            }
        }
        for (const auto& child : pending[i]->children()) {
            if (const Container* c = child->asContainer()) {
                pending.push_back(c);
            }
        }
    }
    return nullptr;
}

void Clip::onStageChanged(Stage* /*stage*/) {
    registerWithStage();
}

void Clip::registerWithStage() {
    // A clip started off stage keeps just the flag; onStageChanged comes back here once it is
    // added.
    if (!playing_) {
        return;
    }
    if (Stage* s = stage()) {
        auto self = std::dynamic_pointer_cast<Clip>(weak_from_this().lock());
        if (self) {
            s->addPlayingClip(self);
        }
    }
}

} // namespace platform
