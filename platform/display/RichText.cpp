/*
 * Turns message markup into plain text plus coloured byte ranges, in three passes. tokenize cuts
 * the input into text, breaks and font tags, keeping the raw characters of each token. parse then
 * matches opening with closing font tags, and a last walk builds the text while a stack of colours
 * decides the colour of each piece. Markup that is not recognised falls back to its raw
 * characters, so it is shown rather than rejected.
 */
#include "platform/display/RichText.hpp"

#include <cctype>

namespace platform {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // The cast matters for UTF-8 bytes: where char is signed they are negative, which
        // std::tolower does not accept.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

enum class TokenKind { Text, Break, FontOpen, FontClose };

struct Token {
    TokenKind kind = TokenKind::Text;
    std::string raw;                    // the characters as written
    std::optional<std::uint32_t> color; // FontOpen only
};

// Attributes of a font tag: name=value pairs, values quoted or bare. False if malformed.
bool parseFontAttributes(std::string_view s, std::optional<std::uint32_t>& color) {
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && isSpace(s[i])) {
            ++i;
        }
        if (i >= s.size()) {
            return true;
        }
        const std::size_t nameStart = i;
        while (i < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[i])) != 0 || s[i] == '-' || s[i] == '_')) {
            ++i;
        }
        // An empty name means a stray character, such as '=' or a quote, where an attribute should
        // begin.
        if (i == nameStart) {
            return false;
        }
        const std::string name = lower(s.substr(nameStart, i - nameStart));
        while (i < s.size() && isSpace(s[i])) {
            ++i;
        }
        if (i >= s.size() || s[i] != '=') {
            return false;
        }
        ++i;
        while (i < s.size() && isSpace(s[i])) {
            ++i;
        }
        if (i >= s.size()) {
            return false;
        }
        std::string_view value;
        if (s[i] == '\'' || s[i] == '"') {
            const char q = s[i];
            // The closing quote must be the same character as the opening one, so a value in
            // double quotes may hold an apostrophe.
            const std::size_t close = s.find(q, i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            value = s.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const std::size_t start = i;
            // A bare value runs to the next whitespace: color=#f00 size=2 gives "#f00" and the
            // loop goes on with size.
            while (i < s.size() && !isSpace(s[i])) {
                ++i;
            }
            value = s.substr(start, i - start);
        }
        if (name == "color") {
            // The last color attribute wins, and one that cannot be read resets the colour to
            // nullopt without making the tag malformed. Other attributes are checked for form and
            // then dropped.
            color = RichText::parseColor(trim(value));
        }
    }
}

// Reads the tag between '<' and '>' (exclusive); nullopt if it is not one of ours.
std::optional<Token> readTag(std::string_view inner, std::string_view raw) {
    const std::string_view t = trim(inner);
    const std::string l = lower(t);
    // The third form covers inner spaces: for "br /" the rest after "br" trims to "/". For "brand"
    // it is "and", so that is no break.
    if (l == "br" || l == "br/" || (l.rfind("br", 0) == 0 && trim(std::string_view(l).substr(2)) == "/")) {
        return Token{TokenKind::Break, std::string(raw), std::nullopt};
    }
    if (l.size() >= 5 && l[0] == '/' && trim(std::string_view(l).substr(1)) == "font") {
        return Token{TokenKind::FontClose, std::string(raw), std::nullopt};
    }
    // Whitespace must follow the name, otherwise "fontsize" would count as a font tag. Lowering
    // keeps the length, so offset 4 fits t as well, from which the attributes are read in their
    // original case.
    if (l.rfind("font", 0) == 0 && (l.size() == 4 || isSpace(l[4]))) {
        Token tok{TokenKind::FontOpen, std::string(raw), std::nullopt};
        if (!parseFontAttributes(t.substr(4), tok.color)) {
            return std::nullopt;
        }
        return tok;
    }
    return std::nullopt;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    // Neighbouring characters gather in one Text token; a new one starts only at the beginning or
    // after a tag.
    auto text = [&](std::string_view chars) {
        if (tokens.empty() || tokens.back().kind != TokenKind::Text) {
            tokens.push_back(Token{});
        }
        tokens.back().raw.append(chars);
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            const std::size_t close = s.find('>', i + 1);
            const std::size_t nextOpen = s.find('<', i + 1);
            // A '<' can start a tag only if a '>' comes before the next '<'. In "a < b <br>" the
            // first '<' meets another '<' first, so it is text and the break is still found.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen)) {
                const std::string_view raw = s.substr(i, close - i + 1);
                if (auto tag = readTag(s.substr(i + 1, close - i - 1), raw)) {
                    tokens.push_back(std::move(*tag));
                    i = close + 1;
                    continue;
                }
            }
            // Only the '<' itself is taken as text; scanning resumes right behind it.
            text(s.substr(i, 1));
            ++i;
            continue;
        }
        text(s.substr(i, 1));
        ++i;
    }
    return tokens;
}

} // namespace

std::optional<std::uint32_t> RichText::parseColor(std::string_view value) {
    std::string_view hex;
    if (value.size() > 1 && value[0] == '#') {
        hex = value.substr(1);
    } else if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        hex = value.substr(2);
    } else {
        return std::nullopt;
    }
    if (hex.size() != 6 && hex.size() != 3) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char c : hex) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                      : (c >= 'a' && c <= 'f')                         ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                         ? c - 'A' + 10
                                                                       : -1;
        if (d < 0) {
            return std::nullopt;
        }
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    if (hex.size() == 3) {
        // Multiplying a digit by 17 doubles it, as in CSS: "#f80" gives the digits 15, 8 and 0,
        // then 255, 136 and 0, so the result is 0xff8800.
        const std::uint32_t r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
        v = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    return v;
}

std::string RichText::escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '\n' || c == '\r') {
            out += ' ';
        } else {
            out += c;
            if (c == '<') {
                // trim does not remove these bytes, so readTag sees a name that starts with them
                // and matches no tag.
                out += "\xe2\x81\xa0";
            }
        }
    }
    return out;
}

RichText RichText::parse(std::string_view markup) {
    std::vector<Token> tokens = tokenize(markup);

    // Pair the font tags; an opening tag without its closing one (or the reverse) is text.
    std::vector<std::size_t> open;
    // A closing tag takes the innermost opening tag still free. In "<font>a<font>b</font>" the
    // second opening tag is paired and the first one ends up as text.
    std::vector<bool> paired(tokens.size(), false);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::FontOpen) {
            open.push_back(i);
        } else if (tokens[i].kind == TokenKind::FontClose && !open.empty()) {
            paired[open.back()] = true;
            paired[i] = true;
            open.pop_back();
        }
    }

    RichText out;
    std::vector<std::optional<std::uint32_t>> colors;
    // The innermost colour wins. A font tag without a colour has nullopt on the stack and so takes
    // the colour of the tags around it.
    auto current = [&]() -> std::optional<std::uint32_t> {
        for (auto it = colors.rbegin(); it != colors.rend(); ++it) {
            if (*it) {
                return *it;
            }
        }
        return std::nullopt;
    };
    auto append = [&](const std::string& chars) {
        const std::size_t begin = out.text.size();
        out.text += chars;
        const auto color = current();
        if (!color || chars.empty()) {
            return;
        }
        // Pieces that touch and share a colour become one run: "<font color='#f00'>a<br>b</font>"
        // arrives as three pieces but yields the single run 0 to 3.
        if (!out.runs.empty() && out.runs.back().end == begin && out.runs.back().color == *color) {
            out.runs.back().end = out.text.size();
        } else {
            out.runs.push_back(Run{begin, out.text.size(), *color});
        }
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case TokenKind::Text:
            append(t.raw);
            break;
        case TokenKind::Break:
            append("\n");
            break;
        case TokenKind::FontOpen:
            if (paired[i]) {
                colors.push_back(t.color);
            } else {
                append(t.raw);
            }
            break;
        case TokenKind::FontClose:
            if (paired[i]) {
                // Each paired closing tag has its paired opening tag before it, so the stack is
                // not empty here and the entry removed is that tag's own.
                colors.pop_back();
            } else {
                append(t.raw);
            }
            break;
        }
    }
    return out;
}

} // namespace platform
