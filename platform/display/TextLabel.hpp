#pragma once

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Picture.hpp"
#include "platform/display/RichText.hpp"
#include "platform/display/TextStyle.hpp"

#include <memory>
#include <string>

namespace platform {

// Text drawn by Pango: plain text (shown exactly as given) or rich text (coloured spans and line
// breaks, see RichText). It is laid out and rasterised again only when its text, its style or
// the display scale change.
class TextLabel : public DisplayObject {
public:
    TextLabel();
    explicit TextLabel(TextStyle style, std::string text = {});

    [[nodiscard]] const std::string& text() const { return source_; }
    void setText(std::string text);
    // Rich text: coloured <font color='..'> spans and <br> line breaks.
    void setRichText(std::string markup);
    [[nodiscard]] bool isRich() const { return rich_; }
    // The characters shown (markup resolved).
    [[nodiscard]] const std::string& shownText() const { return parsed_.text; }

    [[nodiscard]] const TextStyle& style() const { return style_; }
    void setStyle(const TextStyle& style);
    void setFont(std::string family);
    void setSize(double size);
    void setColor(std::uint32_t rgb);
    void setBold(bool bold);
    void setAlign(TextAlign align);
    void setBoxWidth(double width);
    void setWrap(bool wrap);

    // How many times this label has been rasterised.
    [[nodiscard]] int rasterizations() const { return rasterizations_; }

    // Text is anti-aliased at every quality.
    [[nodiscard]] const std::shared_ptr<Picture>& picture(double displayScale, StageQuality quality) override;
    [[nodiscard]] Rect contentBounds() const override;

    // The size the text was last drawn at (below the style's when it shrank to fit) and whether
    // it was cut short with an ellipsis.
    [[nodiscard]] double drawnSize() const;
    [[nodiscard]] bool elided() const;

private:
    void invalidate() { dirty_ = true; }
    void rasterize(double displayScale) const;
    void ensure(double displayScale) const;

    TextStyle style_;
    std::string source_;
    RichText parsed_;
    bool rich_ = false;
    mutable bool dirty_ = true;
    mutable double rasterScale_ = 0.0;
    mutable double drawnSize_ = 0.0;
    mutable bool elided_ = false;
    mutable std::shared_ptr<Picture> picture_;
    mutable int rasterizations_ = 0;
};

} // namespace platform
