#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The small rich-text language of messages: <font color='#RRGGBB'>..</font> spans (nested
// spans allowed) and line breaks <br>, <br/> or "\n". Tag and attribute names are read
// case-insensitively, values in double or single quotes. Everything else, including other
// tags, entities, a '<' without '>' and a font tag that is never closed, is text.
class RichText {
public:
    struct Run {
        std::size_t begin = 0; // byte offsets into text
        std::size_t end = 0;
        std::uint32_t color = 0; // 0xRRGGBB

        friend bool operator==(const Run&, const Run&) = default;
    };

    [[nodiscard]] static RichText parse(std::string_view markup);
    // A value (a name from the configuration, say) made safe to put into markup: it shows as
    // written and can open, close or break nothing. A word joiner (U+2060, never drawn) after
    // each '<' keeps it from starting a tag; line breaks become spaces.
    [[nodiscard]] static std::string escape(std::string_view value);
    // "#RRGGBB", "#RGB" or "0xRRGGBB".
    [[nodiscard]] static std::optional<std::uint32_t> parseColor(std::string_view value);

    std::string text;      // what is shown, line breaks as '\n'
    std::vector<Run> runs; // coloured byte ranges, in order, not overlapping
};

} // namespace platform
