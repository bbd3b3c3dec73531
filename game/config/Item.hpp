#pragma once

#include "game/config/Price.hpp"

#include <string>
#include <utility>

namespace keyrush {

// A purchasable item of the catalogue.
class Item {
public:
    Item(std::string itemId, std::string displayName, Price itemPrice)
        : id(std::move(itemId))
        , name(std::move(displayName))
        , price(itemPrice) {}

    std::string id;
    std::string name;
    Price price;
};

} // namespace keyrush
