#pragma once

#include "game/config/ConfigProblem.hpp"
#include "game/config/PlatformId.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string_view>
#include <vector>

namespace keyrush {

// Lists every problem of a configuration document for the people who write it:
// everything that keeps the document from loading, and faults that load but play
// wrong (base lengths that are not a multiple of 8, track characters outside the
// notation, notes without a length or a key, missing albums).
class ConfigChecker {
public:
    using Json = nlohmann::ordered_json;

    [[nodiscard]] static std::vector<ConfigProblem>
    checkText(std::string_view text, std::string_view platform = PlatformId::DESKTOP);
    [[nodiscard]] static std::vector<ConfigProblem>
    checkDocument(const Json& document, std::string_view platform = PlatformId::DESKTOP);
    // The notation faults of one track text, positions counted from 0 in the text as
    // written; song and key are left empty.
    [[nodiscard]] static std::vector<ConfigProblem> checkTrackText(std::string_view text,
                                                                   int octaveShift = 0);
};

} // namespace keyrush
