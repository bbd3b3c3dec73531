/*
 * Lays out a label's text with Pango, draws it through Cairo and keeps the result as a Picture.
 * The setters store the new text or style and mark the label dirty; drawing waits until a picture,
 * the bounds, the drawn size or the elided flag is asked for. Those queries pass through ensure,
 * which rasterises when the label is dirty, has no picture yet or is wanted at another scale. The
 * cached results are mutable because const queries may have to produce them.
 */
#include "platform/display/TextLabel.hpp"

#include "platform/display/CairoImage.hpp"
#include "platform/display/PictureLibrary.hpp"

#include <cairo.h>
#include <cmath>
#include <glib.h>
#include <pango/pangocairo.h>

namespace platform {

namespace {

// Pango takes UTF-8 only; invalid bytes become U+FFFD so they show instead of failing.
std::string validUtf8(const std::string& s) {
    // With an explicit length, a NUL byte inside the string also counts as invalid.
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
        return s;
    }
    // GLib returns a new buffer, so it is copied into a std::string and then released with g_free.
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

// The deleters let unique_ptr release each library object with the function that belongs to it,
// however rasterize is left.
struct GObjectDeleter {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrListDeleter {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};
struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

// Widens an 8-bit channel to Pango's 16 bits; 257 maps the ends exactly: 0xFF becomes 0xFFFF and
// 0x80 becomes 0x8080.
guint16 channel16(std::uint32_t rgb, int shift) {
    return static_cast<guint16>(((rgb >> shift) & 0xFF) * 257);
}

} // namespace

TextLabel::TextLabel() = default;

TextLabel::TextLabel(TextStyle style, std::string text)
    : style_(std::move(style)) {
    setText(std::move(text));
}

void TextLabel::setText(std::string text) {
    // The same plain text keeps the current raster. After rich text, an equal string must still go
    // through, because its tags are now shown literally. An empty text marks the label dirty each
    // time it is set.
    if (!rich_ && text == source_ && !parsed_.text.empty()) {
        return;
    }
    source_ = std::move(text);
    rich_ = false;
    parsed_ = RichText{validUtf8(source_), {}};
    invalidate();
}

void TextLabel::setRichText(std::string markup) {
    if (rich_ && markup == source_) {
        return;
    }
    source_ = std::move(markup);
    rich_ = true;
    // Repaired before parsing, so the runs index the same bytes that Pango receives later.
    parsed_ = RichText::parse(validUtf8(source_));
    invalidate();
}

void TextLabel::setStyle(const TextStyle& style) {
    // Compares all the style's fields, so setting an equal style costs no new raster.
    if (!(style == style_)) {
        style_ = style;
        invalidate();
    }
}

// Like the other one-field setters, it edits a copy and goes through setStyle, which drops the
// call when nothing changed.
void TextLabel::setFont(std::string family) {
    TextStyle s = style_;
    s.font = std::move(family);
    setStyle(s);
}
void TextLabel::setSize(double size) {
    TextStyle s = style_;
    s.size = size;
    setStyle(s);
}
void TextLabel::setColor(std::uint32_t rgb) {
    TextStyle s = style_;
    s.color = rgb;
    setStyle(s);
}
void TextLabel::setBold(bool bold) {
    TextStyle s = style_;
    s.bold = bold;
    setStyle(s);
}
void TextLabel::setAlign(TextAlign align) {
    TextStyle s = style_;
    s.align = align;
    setStyle(s);
}
void TextLabel::setBoxWidth(double width) {
    TextStyle s = style_;
    s.boxWidth = width;
    setStyle(s);
}
void TextLabel::setWrap(bool wrap) {
    TextStyle s = style_;
    s.wrap = wrap;
    setStyle(s);
}

void TextLabel::ensure(double displayScale) const {
    // The scale is a divisor later, so zero or a negative value is replaced by 1 before it is
    // compared or stored.
    if (displayScale <= 0.0) {
        displayScale = 1.0;
    }
    if (dirty_ || !picture_ || displayScale != rasterScale_) {
        rasterize(displayScale);
    }
}

const std::shared_ptr<Picture>& TextLabel::picture(double displayScale, StageQuality /*quality*/) {
    ensure(displayScale);
    return picture_;
}

Rect TextLabel::contentBounds() const {
    // A clean label is measured at the scale it was last drawn at, so asking for bounds never
    // redraws it. A dirty one is rasterised at the library's display scale.
    ensure(rasterScale_ > 0.0 && !dirty_ ? rasterScale_ : PictureLibrary::getInstance().displayScale());
    return {0.0, 0.0, picture_->width(), picture_->height()};
}

// Calls contentBounds for its side effect: a dirty label is laid out first, so the stored size
// matches the current text and style.
double TextLabel::drawnSize() const {
    (void)contentBounds();
    return drawnSize_;
}

bool TextLabel::elided() const {
    (void)contentBounds();
    return elided_;
}

// Works in pixels: font size and box width are multiplied by s on the way in, and the picture's
// size is divided by s on the way out.
void TextLabel::rasterize(double s) const {
    // Measure on a scratch surface, then draw into one of the right size.
    CairoImage scratch(1, 1);
    std::unique_ptr<PangoLayout, GObjectDeleter> layout(pango_cairo_create_layout(scratch.context()));
    std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
    // Unhinted metrics keep the layout proportional at every display scale.
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options.get());
    // The layout must be told that its context changed, or it could keep measurements made with
    // the earlier font options.
    pango_layout_context_changed(layout.get());

    std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), style_.font.c_str());
    pango_font_description_set_weight(font.get(), style_.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Absolute sizes are device units times PANGO_SCALE (1024), free of any DPI setting: size 24
    // at scale 1.5 gives 36 pixels, passed as 36864. The font never goes below one pixel.
    pango_font_description_set_absolute_size(font.get(), std::max(1.0, style_.size * s) * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());

    pango_layout_set_text(layout.get(), parsed_.text.data(), static_cast<int>(parsed_.text.size()));
    std::unique_ptr<PangoAttrList, AttrListDeleter> attrs(pango_attr_list_new());
    for (const RichText::Run& run : parsed_.runs) {
        PangoAttribute* a = pango_attr_foreground_new(channel16(run.color, 16), channel16(run.color, 8),
                                                      channel16(run.color, 0));
        // Pango counts in bytes of the UTF-8 text, not characters, and the end is exclusive.
        a->start_index = static_cast<guint>(run.begin);
        a->end_index = static_cast<guint>(run.end);
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(attrs.get(), a);
    }
    pango_layout_set_attributes(layout.get(), attrs.get());

    const double box = style_.boxWidth > 0.0 ? style_.boxWidth * s : 0.0;
    if (box > 0.0 && style_.wrap) {
        pango_layout_set_width(layout.get(), static_cast<int>(box * PANGO_SCALE));
        // Breaks between words, and inside a word only when it is too long for a line.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(layout.get(), -1);
    }
    pango_layout_set_alignment(layout.get(), style_.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                             : style_.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                                : PANGO_ALIGN_LEFT);

    PangoRectangle ink{};
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
    // Height at the style's own size, taken before any shrinking so the label can keep it.
    const double fullHeight = std::max(1, logical.height);
    bool placedByLayout = box > 0.0 && style_.wrap;
    drawnSize_ = style_.size;
    elided_ = false;
    if (box > 0.0 && !style_.wrap && style_.minSize > 0.0 && logical.width > box) {
        // Text is not quite proportional to its size: a few tries settle the size that fits.
        double size = style_.size;
        for (int tries = 0; tries < 4 && logical.width > box && size > style_.minSize; ++tries) {
            // Scales the size by the overshoot, with one percent to spare: size 40, box 200 and
            // width 250 give 40 * 200 / 250 * 0.99 = 31.68, unless minSize is higher.
            size = std::max(style_.minSize, size * box / logical.width * 0.99);
            drawnSize_ = size;
            pango_font_description_set_absolute_size(font.get(), std::max(1.0, size * s) * PANGO_SCALE);
            pango_layout_set_font_description(layout.get(), font.get());
            pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
        }
        if (logical.width > box) {
            // Pango shortens text only against a set width, so the box becomes the layout's width
            // here.
            pango_layout_set_width(layout.get(), static_cast<int>(box * PANGO_SCALE));
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            elided_ = true;
            pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
            placedByLayout = true;
        }
    }
    const double textW = logical.width;
    // With a minSize the label keeps its full height and centres the smaller text in it: 38 pixels
    // of text in 48 start 5 down.
    const double textH = style_.minSize > 0.0 ? fullHeight : std::max(1, logical.height);
    const double offsetY = (textH - std::max(1, logical.height)) / 2.0;
    const double outW = box > 0.0 ? box : std::max(1.0, textW);
    // A wrapped or ellipsised layout already places its lines inside the box by the alignment.
    double offsetX = placedByLayout ? 0.0 : -logical.x;
    if (box > 0.0 && !placedByLayout) {
        // One block aligned inside the box (lines are aligned to each other by Pango).
        const double spare = box - textW;
        // A box of 200 and text of 120 leave 80 spare, so centred text starts at 40. Text wider
        // than its box makes the spare negative, and what sticks out is cut at the image's edge.
        offsetX += style_.align == TextAlign::Center  ? spare / 2.0
                   : style_.align == TextAlign::Right ? spare
                                                      : 0.0;
    }
    const int pw = std::max(1, static_cast<int>(std::ceil(outW)));
    const int ph = std::max(1, static_cast<int>(std::ceil(textH)));

    CairoImage image(pw, ph);
    cairo_t* cr = image.context();
    cairo_set_source_rgb(cr, ((style_.color >> 16) & 0xFF) / 255.0, ((style_.color >> 8) & 0xFF) / 255.0,
                         (style_.color & 0xFF) / 255.0);
    // Starts on whole pixels; subtracting logical.y puts the top of the logical rectangle at the
    // offset.
    cairo_move_to(cr, std::round(offsetX), std::round(offsetY) - logical.y);
    // The layout was created for the scratch surface, so it is brought in line with this context
    // before drawing.
    pango_cairo_update_layout(cr, layout.get());
    pango_cairo_show_layout(cr, layout.get());

    PixelImage pixels = image.toPixelImage();
    if (!picture_) {
        // The Picture is created once and refilled afterwards, so a pointer handed out earlier
        // still refers to the label's current picture.
        picture_ = std::make_shared<Picture>(PixelImage{}, s);
    }
    // Uses the rounded-up pixel size, so the width can slightly exceed the box: 101 units at scale
    // 1.5 take 152 pixels, or about 101.33 units.
    picture_->replace(std::move(pixels), pw / s, ph / s, s);
    rasterScale_ = s;
    dirty_ = false;
    ++rasterizations_;
}

} // namespace platform
