#pragma once

#include "platform/io/FileRoot.hpp"
#include "platform/io/IoResult.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// JSON text in and out, with every parse or encoding failure returned as a result.
// Every document that comes from outside (configuration, saved record, server answers,
// files another program may have written) is read through parse(), which refuses
// nesting deeper than MAX_DEPTH before the document is built: copying or walking a
// value a hundred thousand levels deep would exhaust the stack.
class JsonFile {
public:
    static constexpr std::size_t MAX_DEPTH = 128;

    template <class Json> struct ParseOutcome {
        std::optional<Json> value;
        std::string error;                // empty when value is set
        std::optional<std::size_t> where; // byte offset of the failure, when known
        bool tooDeep = false;             // refused for nesting beyond MAX_DEPTH
    };
    using Parsed = ParseOutcome<nlohmann::json>;

    [[nodiscard]] static IoResult<nlohmann::json> parse(std::string_view text);
    // As parse(), keeping the failure's byte offset (for problems shown with a position).
    [[nodiscard]] static Parsed parseLocated(std::string_view text);
    // As parseLocated(), keeping the object keys in the order written (the configuration's
    // songs are listed in document order).
    [[nodiscard]] static ParseOutcome<nlohmann::ordered_json> parseOrderedLocated(std::string_view text);
    // indent < 0 writes one line. Bytes that are not UTF-8 are written as U+FFFD, never a failure.
    [[nodiscard]] static IoResult<std::string> dump(const nlohmann::json& value, int indent = -1);
    // As dump(), for writers that have no use for a failure: "null" in the impossible case.
    [[nodiscard]] static std::string text(const nlohmann::json& value, int indent = -1);
    [[nodiscard]] static std::string text(const nlohmann::ordered_json& value, int indent = -1);

    [[nodiscard]] static IoResult<nlohmann::json> read(const FileRoot& root, std::string_view relative);
    [[nodiscard]] static IoStatus write(const FileRoot& root, std::string_view relative,
                                        const nlohmann::json& value, int indent = -1);
};

} // namespace platform
