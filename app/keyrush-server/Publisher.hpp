#pragma once

#include "app/keyrush-server/Storage.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keyrush::server {

// What a catalogue maintainer publishes: a configuration document, checked as
// `keyrush-tool check-config` checks it, and optionally the pictures of a new content
// archive. Nothing is published unless everything is right.
class Publisher {
public:
    struct Outcome {
        std::vector<std::string> problems; // empty: published
        Publication published;
        std::vector<std::string> archiveEntries;
        [[nodiscard]] bool ok() const { return problems.empty(); }
    };

    // shippedText: the catalogue the game ships (empty when unknown); versions must go above it too.
    Publisher(Storage& storage, std::string shippedText);

    [[nodiscard]] Outcome publish(const std::string& configText,
                                  const std::optional<std::filesystem::path>& picturesDir);

    // "album000" + n + ".png", the promotion icon "promoIcon.png".
    [[nodiscard]] static std::string albumPictureName(std::int64_t album);
    static constexpr const char* PROMO_ICON_NAME = "promoIcon.png";

private:
    Storage& storage_;
    std::optional<std::int64_t> shippedVersion_;
    std::optional<std::int64_t> shippedMetadataVersion_;
};

} // namespace keyrush::server
