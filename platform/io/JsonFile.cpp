#include "platform/io/JsonFile.hpp"

namespace platform {

IoResult<nlohmann::json> JsonFile::parse(std::string_view text) {
    try {
        return IoResult<nlohmann::json>::success(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception& e) {
        return IoResult<nlohmann::json>::failure(e.what());
    }
}

IoResult<std::string> JsonFile::dump(const nlohmann::json& value, int indent) {
    try {
        return IoResult<std::string>::success(value.dump(indent));
    } catch (const nlohmann::json::exception& e) {
        return IoResult<std::string>::failure(e.what());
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
    auto text = dump(value, indent);
    if (!text) {
        return IoStatus::failure(text.error());
    }
    return root.writeText(relative, text.value());
}

} // namespace platform
