#pragma once

#include "platform/io/FileRoot.hpp"
#include "platform/io/IoResult.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace platform {

// JSON text in and out, with every parse or encoding failure returned as a result.
class JsonFile {
public:
    [[nodiscard]] static IoResult<nlohmann::json> parse(std::string_view text);
    // indent < 0 writes one line. Strings that are not UTF-8 are a failure, not an exception.
    [[nodiscard]] static IoResult<std::string> dump(const nlohmann::json& value, int indent = -1);

    [[nodiscard]] static IoResult<nlohmann::json> read(const FileRoot& root, std::string_view relative);
    [[nodiscard]] static IoStatus write(const FileRoot& root, std::string_view relative,
                                        const nlohmann::json& value, int indent = -1);
};

} // namespace platform
