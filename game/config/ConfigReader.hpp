#pragma once

#include "game/config/ConfigProblem.hpp"
#include "game/config/Price.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keyrush {

// Typed reads of configuration keys. Every missing required key and every value of
// the wrong type is recorded as a problem (with the song being read and the key
// path) instead of throwing, so one pass finds every fault of a document.
class ConfigReader {
public:
    using Json = nlohmann::ordered_json;
    enum class Need { Required, Optional };

    explicit ConfigReader(std::vector<ConfigProblem>& problems);

    // The song named in problems from now on (empty for settings).
    void setSong(std::string songName) { song_ = std::move(songName); }
    void problem(std::string key, std::string message, std::optional<std::size_t> position = std::nullopt);

    [[nodiscard]] std::optional<std::string> string(const Json& object, std::string_view key,
                                                    std::string_view path, Need need = Need::Required);
    [[nodiscard]] std::optional<int> integer(const Json& object, std::string_view key, std::string_view path,
                                             Need need = Need::Required);
    [[nodiscard]] std::optional<double> number(const Json& object, std::string_view key,
                                               std::string_view path, Need need = Need::Required);
    [[nodiscard]] std::optional<bool> boolean(const Json& object, std::string_view key, std::string_view path,
                                              Need need = Need::Required);
    [[nodiscard]] const Json* object(const Json& object, std::string_view key, std::string_view path,
                                     Need need = Need::Required);
    [[nodiscard]] const Json* array(const Json& object, std::string_view key, std::string_view path,
                                    Need need = Need::Required);
    [[nodiscard]] std::optional<std::vector<std::string>>
    stringList(const Json& object, std::string_view key, std::string_view path, Need need = Need::Required);
    // A price object: a currency word or number and an int value.
    [[nodiscard]] std::optional<Price> price(const Json& value, std::string_view path);

    [[nodiscard]] static std::string join(std::string_view path, std::string_view key);
    [[nodiscard]] static std::string index(std::string_view path, std::size_t at);
    [[nodiscard]] static const char* typeName(const Json& value);

private:
    [[nodiscard]] const Json* find(const Json& object, std::string_view key, std::string_view path,
                                   Need need);
    void wrongType(std::string key, const Json& value, std::string_view expected);

    std::vector<ConfigProblem>& problems_;
    std::string song_;
};

} // namespace keyrush
