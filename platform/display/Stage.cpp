/*
 * Maps a fixed design area onto a window of any size and drives the frame: playing clips advance
 * first, then listeners get the frame event. place derives the scale and offsets from the window
 * size and the optional pinned area, so whatever changes either must call it. toDesign applies the
 * same mapping backwards for pointer positions.
 */
#include "platform/display/Stage.hpp"

#include <algorithm>

namespace platform {

Stage::Stage() {
    setName("stage");
    resize(768, 1024);
}

void Stage::resize(int pixelWidth, int pixelHeight) {
    // Compared before the members are overwritten. The minimum of 1 keeps the scale above zero,
    // since toDesign divides by it.
    const bool changed = std::max(1, pixelWidth) != pixelWidth_ || std::max(1, pixelHeight) != pixelHeight_;
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
    place();
    if (changed) {
        // Sent after place, so listeners already see the new mapping.
        Event resized(Event::RESIZE);
        dispatchEvent(resized);
    }
}

void Stage::pinDesignArea(std::optional<Rect> area) {
    pinned_ = area && !area->empty() ? area : std::nullopt;
    place();
}

void Stage::place() {
    const double w = pixelWidth_;
    const double h = pixelHeight_;
    if (pinned_) {
        // The smaller ratio makes the whole width and height fit. For an area 100 x 50 at x = 10
        // in a 400 x 400 window, scale is 4 and offsetX is -40, which puts x = 10 at pixel 0.
        scale_ = std::min(w / pinned_->width, h / pinned_->height);
        offsetX_ = (w - pinned_->width * scale_) / 2.0 - pinned_->x * scale_;
    } else if (h / w >= DESIGN_HEIGHT / DESIGN_WIDTH) {
        scale_ = w / DESIGN_WIDTH;
        offsetX_ = 0.0;
    } else {
        scale_ = h / DESIGN_HEIGHT;
        offsetX_ = (w - DESIGN_WIDTH * scale_) / 2.0;
    }
    // Puts the design's bottom edge on the window's bottom edge; in a window taller than the
    // design's shape the spare height is at the top.
    offsetY_ = h - DESIGN_HEIGHT * scale_;
    device_ = Affine{scale_, 0.0, 0.0, scale_, offsetX_, offsetY_};
}

Point Stage::toDesign(double pixelX, double pixelY) const {
    return {(pixelX - offsetX_) / scale_, (pixelY - offsetY_) / scale_};
}

DisplayObject* Stage::pointerTarget(Point stagePoint) {
    DisplayObject* target = nullptr;
    findPointerTarget(stagePoint, target);
    return target != nullptr ? target : this;
}

void Stage::addPlayingClip(const std::shared_ptr<Clip>& clip) {
    for (const auto& w : playing_) {
        if (w.lock() == clip) {
            return;
        }
    }
    playing_.push_back(clip);
}

void Stage::enterFrame(double frameSeconds) {
    // Index loop: a clip's look change may start other clips.
    for (std::size_t i = 0; i < playing_.size(); ++i) {
        // The locked pointer keeps the clip alive while it advances, even if playing_ grows
        // meanwhile. Clips added during the loop are reached in the same frame.
        auto clip = playing_[i].lock();
        if (clip && clip->isPlaying() && clip->stage() == this) {
            clip->advance();
        }
    }
    // Removal waits until the loop is over so that no index shifts, and comes before the event, so
    // clips started by listeners stay for the next frame.
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(),
                                  [this](const std::weak_ptr<Clip>& w) {
                                      auto c = w.lock();
                                      return !c || !c->isPlaying() || c->stage() != this;
                                  }),
                   playing_.end());
    // One event object, reused: dispatching it every frame allocates nothing.
    enterFrameEvent_ = Event(Event::ENTER_FRAME);
    enterFrameEvent_.frameSeconds = frameSeconds;
    dispatchEvent(enterFrameEvent_);
}

Stage::NodeList Stage::takeNodeList() {
    if (spareNodeLists_.empty()) {
        return {};
    }
    NodeList list = std::move(spareNodeLists_.back());
    spareNodeLists_.pop_back();
    return list;
}

void Stage::giveBackNodeList(NodeList list) {
    // Emptied here, so takeNodeList hands out only empty lists.
    list.clear();
    spareNodeLists_.push_back(std::move(list));
}

} // namespace platform
