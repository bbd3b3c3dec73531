/*
 * Converts between JSON text and nlohmann values, turning the library's exceptions into results.
 * Parsing goes through parseWithin(), which scans the raw text for depth before the library builds
 * anything; parse() then drops the position that parseLocated() keeps. read() and write() join
 * this to a FileRoot. There is no shared state, so calls can come in any order.
 */
#include "platform/io/JsonFile.hpp"

namespace platform {

namespace {

// The byte offset at which the brackets of text first nest deeper than limit, if they do.
// Brackets inside strings do not count; malformed text is left for the parser to report.
std::optional<std::size_t> tooDeepAt(std::string_view text, std::size_t limit) {
    // Both bracket kinds share one counter and are not matched. With limit 2, "[[[" returns 2, the
    // offset of the third bracket.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string. A backslash at the
                // very end just ends the loop.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return i;
            }
            break;
        case ']':
        case '}':
            // depth is unsigned: without this guard "]][" would wrap it to a huge number and be
            // reported as too deep.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

template <class Json> JsonFile::ParseOutcome<Json> parseWithin(std::string_view text, std::size_t limit) {
    JsonFile::ParseOutcome<Json> parsed;
    if (const auto at = tooDeepAt(text, limit)) {
        parsed.error = "the JSON nests deeper than " + std::to_string(limit) + " levels (at byte " +
                       std::to_string(*at) + ")";
        parsed.where = *at;
        parsed.tooDeep = true;
        return parsed;
    }
    try {
        parsed.value = Json::parse(text);
    } catch (const typename Json::parse_error& e) {
        parsed.error = e.what();
        // The library counts bytes from 1 and uses 0 for no position. In {"a":x} the x is byte 6,
        // so where is 5. For text that stops too early, where can equal the text's size.
        if (e.byte > 0) {
            parsed.where = e.byte - 1;
        }
    } catch (const typename Json::exception& e) {
        // Other failures, such as the number 1e999 being out of range, carry no offset, so where
        // stays empty.
        parsed.error = e.what();
    }
    return parsed;
}

} // namespace

JsonFile::Parsed JsonFile::parseLocated(std::string_view text) {
    return parseWithin<nlohmann::json>(text, MAX_DEPTH);
}

JsonFile::ParseOutcome<nlohmann::ordered_json> JsonFile::parseOrderedLocated(std::string_view text) {
    return parseWithin<nlohmann::ordered_json>(text, MAX_DEPTH);
}

IoResult<nlohmann::json> JsonFile::parse(std::string_view text) {
    auto parsed = parseLocated(text);
    if (!parsed.value) {
        return IoResult<nlohmann::json>::failure(std::move(parsed.error));
    }
    return IoResult<nlohmann::json>::success(std::move(*parsed.value));
}

IoResult<std::string> JsonFile::dump(const nlohmann::json& value, int indent) {
    try {
        return IoResult<std::string>::success(
            value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const nlohmann::json::exception& e) {
        return IoResult<std::string>::failure(e.what());
    }
}

std::string JsonFile::text(const nlohmann::json& value, int indent) {
    auto dumped = dump(value, indent);
    return dumped ? std::move(dumped).value() : std::string("null");
}

// Does not go through dump(), because converting to nlohmann::json would sort the keys.
std::string JsonFile::text(const nlohmann::ordered_json& value, int indent) {
    try {
        return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const nlohmann::ordered_json::exception&) {
        return "null";
    }
}

IoResult<nlohmann::json> JsonFile::read(const FileRoot& root, std::string_view relative) {
    auto text = root.readText(relative);
    if (!text) {
        return IoResult<nlohmann::json>::failure(text.error());
    }
    return parse(text.value());
}

IoStatus JsonFile::write(const FileRoot& root, std::string_view relative, const nlohmann::json& value,
                         int indent) {
    // The whole text is encoded before the file is touched, so an encoding failure leaves an
    // existing file as it was.
    auto text = dump(value, indent);
    if (!text) {
        return IoStatus::failure(text.error());
    }
    return root.writeText(relative, text.value());
}

} // namespace platform
