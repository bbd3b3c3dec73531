#pragma once

#include "platform/display/TextLabel.hpp"
#include "platform/display/TextStyle.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace keyrush {

// The rasterised texts of a list's recycled rows, kept by style and text: a row that comes back
// to a text it or another row has shown draws the same picture, so scrolling a long list lays
// out and rasterises each text once. Lookups take a string_view and allocate nothing once
// the text is known.
class TextPictureCache {
public:
    TextPictureCache() = default;
    TextPictureCache(const TextPictureCache&) = delete;
    TextPictureCache& operator=(const TextPictureCache&) = delete;

    // The label drawing that text in that style, made on first use and kept.
    [[nodiscard]] platform::TextLabel& label(const platform::TextStyle& style, std::string_view text);

    // How many distinct texts are kept (all styles).
    [[nodiscard]] std::size_t size() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Labels =
        std::unordered_map<std::string, std::unique_ptr<platform::TextLabel>, Hash, std::equal_to<>>;
    struct Styled {
        platform::TextStyle style;
        Labels labels;
    };
    std::vector<Styled> styles_;
};

// A text of a recycled row: it shows a label of the shared cache, chosen by its style and
// text, so changing either only points it at another picture.
class CachedTextLabel : public platform::DisplayObject {
public:
    CachedTextLabel(std::shared_ptr<TextPictureCache> cache, platform::TextStyle style);

    void setText(std::string_view text);
    [[nodiscard]] const std::string& text() const { return shown_->text(); }
    [[nodiscard]] const platform::TextStyle& style() const { return style_; }
    void setSize(double size);
    void setColor(std::uint32_t rgb);
    void setAlign(platform::TextAlign align);
    void setBoxWidth(double width);
    // How wide the text is without its box (design units of the label).
    [[nodiscard]] double naturalWidth() const;

    [[nodiscard]] const std::shared_ptr<platform::Picture>& picture(double displayScale,
                                                                    platform::StageQuality quality) override;
    [[nodiscard]] platform::Rect contentBounds() const override;

private:
    void refresh();

    std::shared_ptr<TextPictureCache> cache_;
    platform::TextStyle style_;
    platform::TextLabel* shown_ = nullptr;
};

} // namespace keyrush
