/*
 * Shares text labels between the rows of a list. A label is looked up first by style, in a linear
 * scan, then by text in that style's hash map, and is made on a miss. Entries are never removed,
 * so a returned reference stays good as long as the cache lives. CachedTextLabel keeps a style and
 * a pointer to one shared label, and its setters look up another label rather than alter the
 * shared one.
 */
#include "game/songlist/TextPictureCache.hpp"

namespace keyrush {

platform::TextLabel& TextPictureCache::label(const platform::TextStyle& style, std::string_view text) {
    Styled* styled = nullptr;
    for (auto& each : styles_) {
        if (each.style == style) {
            styled = &each;
            break;
        }
    }
    if (styled == nullptr) {
        // Growing the vector moves the maps, but each label sits behind its own unique_ptr, so
        // references handed out earlier still hold.
        styled = &styles_.emplace_back(Styled{style, {}});
    }
    auto found = styled->labels.find(text);
    if (found == styled->labels.end()) {
        found =
            styled->labels
                .emplace(std::string(text), std::make_unique<platform::TextLabel>(style, std::string(text)))
                .first;
    }
    return *found->second;
}

std::size_t TextPictureCache::size() const {
    std::size_t n = 0;
    for (const auto& each : styles_) {
        n += each.labels.size();
    }
    return n;
}

CachedTextLabel::CachedTextLabel(std::shared_ptr<TextPictureCache> cache, platform::TextStyle style)
    : cache_(std::move(cache))
    , style_(std::move(style)) {
    setMouseEnabled(false);
    // shown_ is set here because the other methods dereference it unchecked.
    shown_ = &cache_->label(style_, "");
}

void CachedTextLabel::setText(std::string_view text) {
    if (text != shown_->text()) {
        shown_ = &cache_->label(style_, text);
    }
}

void CachedTextLabel::setSize(double size) {
    if (size != style_.size) {
        style_.size = size;
        refresh();
    }
}

void CachedTextLabel::setColor(std::uint32_t rgb) {
    if (rgb != style_.color) {
        style_.color = rgb;
        refresh();
    }
}

void CachedTextLabel::setAlign(platform::TextAlign align) {
    if (align != style_.align) {
        style_.align = align;
        refresh();
    }
}

void CachedTextLabel::setBoxWidth(double width) {
    if (width != style_.boxWidth) {
        style_.boxWidth = width;
        refresh();
    }
}

double CachedTextLabel::naturalWidth() const {
    if (style_.boxWidth <= 0.0) {
        return contentBounds().width;
    }
    // Measures a twin label with the box at 0; the twin is kept in the cache too and counts in
    // size().
    platform::TextStyle unboxed = style_;
    unboxed.boxWidth = 0.0;
    return cache_->label(unboxed, shown_->text()).contentBounds().width;
}

void CachedTextLabel::refresh() {
    shown_ = &cache_->label(style_, shown_->text());
}

const std::shared_ptr<platform::Picture>& CachedTextLabel::picture(double displayScale,
                                                                   platform::StageQuality quality) {
    return shown_->picture(displayScale, quality);
}

platform::Rect CachedTextLabel::contentBounds() const {
    return shown_->contentBounds();
}

} // namespace keyrush
