#pragma once

#include "app/keyrush-server/Storage.hpp"

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace keyrush::server {

// A gift in the game's gift list format, and the list itself: an object keyed by device
// id holding each device's newest gift.
[[nodiscard]] nlohmann::json giftJson(const Gift& gift);
[[nodiscard]] nlohmann::json giftListJson(const std::vector<Gift>& newest);
// The game's device ids are seven digits.
[[nodiscard]] bool isDeviceId(std::string_view id);

} // namespace keyrush::server
