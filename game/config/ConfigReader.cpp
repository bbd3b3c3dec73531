/*
 * Reads typed values out of a JSON document and collects faults in a list the caller owns. Each
 * typed read looks its key up through the same search, checks the type, and returns either the
 * value or an empty result. Faults go into the list with the current song and the dotted key path,
 * so the song has to be set before its keys are read. An empty result alone does not tell an
 * absent optional key from a bad value; the list does.
 */
#include "game/config/ConfigReader.hpp"

#include <cmath>
#include <limits>

namespace keyrush {

// Keeps a reference to the list, so the list must outlive the reader.
ConfigReader::ConfigReader(std::vector<ConfigProblem>& problems)
    : problems_(problems) {}

void ConfigReader::problem(std::string key, std::string message, std::optional<std::size_t> position) {
    // The end position and count keep their defaults here, so each call records a single fault and
    // not a run.
    problems_.push_back(ConfigProblem{song_, std::move(key), position, std::move(message)});
}

std::string ConfigReader::join(std::string_view path, std::string_view key) {
    // A key at the top of the document has no parent path, and gets no leading dot.
    if (path.empty()) {
        return std::string(key);
    }
    return std::string(path) + "." + std::string(key);
}

std::string ConfigReader::index(std::string_view path, std::size_t at) {
    return std::string(path) + "[" + std::to_string(at) + "]";
}

const char* ConfigReader::typeName(const Json& value) {
    // The library names every number "number"; telling integers apart keeps a message about a
    // wrong number type clear.
    if (value.is_number_integer()) {
        return "integer";
    }
    return value.type_name();
}

void ConfigReader::wrongType(std::string key, const Json& value, std::string_view expected) {
    problem(std::move(key), std::string("expected ") + std::string(expected) + ", found " + typeName(value));
}

// Returns a pointer into the document, valid only while the document lives unchanged. Null means
// the key is absent or the parent is not an object; only an absent required key is recorded here.
// A key holding a JSON null counts as present, so the typed reads then report it as a wrong type,
// even for an optional key.
const ConfigReader::Json* ConfigReader::find(const Json& object, std::string_view key, std::string_view path,
                                             Need need) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        if (need == Need::Required) {
            problem(join(path, key), "missing required key");
        }
        return nullptr;
    }
    return &*it;
}

std::optional<std::string> ConfigReader::string(const Json& object, std::string_view key,
                                                std::string_view path, Need need) {
    const Json* value = find(object, key, path, need);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(join(path, key), *value, "a string");
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<int> ConfigReader::integer(const Json& object, std::string_view key, std::string_view path,
                                         Need need) {
    const Json* value = find(object, key, path, need);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Unsigned values are tested first because the library's integer test accepts them too, and
    // reading a huge one as signed could wrap it into the int range.
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(value->get<std::uint64_t>());
        }
    } else if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    } else {
        // A number with a fraction part, even 3.0, is stored as floating point and lands here.
        wrongType(join(path, key), *value, "an integer");
        return std::nullopt;
    }
    // Reached only by whole numbers that do not fit an int; those that fit have returned above.
    problem(join(path, key), "integer out of range");
    return std::nullopt;
}

std::optional<double> ConfigReader::number(const Json& object, std::string_view key, std::string_view path,
                                           Need need) {
    const Json* value = find(object, key, path, need);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Whole numbers pass as well and are converted to double.
    if (!value->is_number()) {
        wrongType(join(path, key), *value, "a number");
        return std::nullopt;
    }
    const double number = value->get<double>();
    // Infinity and NaN stop here, so callers can calculate with the result without testing it.
    if (!std::isfinite(number)) {
        problem(join(path, key), "number out of range");
        return std::nullopt;
    }
    return number;
}

std::optional<bool> ConfigReader::boolean(const Json& object, std::string_view key, std::string_view path,
                                          Need need) {
    const Json* value = find(object, key, path, need);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongType(join(path, key), *value, "true or false");
        return std::nullopt;
    }
    return value->get<bool>();
}

// Null covers both an absent key and a wrong type; the latter is recorded even when the key is
// optional.
const ConfigReader::Json* ConfigReader::object(const Json& parent, std::string_view key,
                                               std::string_view path, Need need) {
    const Json* value = find(parent, key, path, need);
    if (value != nullptr && !value->is_object()) {
        wrongType(join(path, key), *value, "an object");
        return nullptr;
    }
    return value;
}

const ConfigReader::Json* ConfigReader::array(const Json& parent, std::string_view key, std::string_view path,
                                              Need need) {
    const Json* value = find(parent, key, path, need);
    if (value != nullptr && !value->is_array()) {
        wrongType(join(path, key), *value, "a list");
        return nullptr;
    }
    return value;
}

// An empty list gives an empty vector, while an absent key, a value that is not a list or any bad
// entry gives no result at all.
std::optional<std::vector<std::string>> ConfigReader::stringList(const Json& parent, std::string_view key,
                                                                 std::string_view path, Need need) {
    const Json* list = array(parent, key, path, need);
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    bool valid = true;
    for (std::size_t at = 0; at < list->size(); ++at) {
        const Json& entry = (*list)[at];
        if (!entry.is_string()) {
            // The third entry of "tags" under "menu" is reported as "menu.tags[2]".
            wrongType(index(join(path, key), at), entry, "a string");
            valid = false;
            // Goes on after a bad entry so that each one is reported, though the list is already
            // lost.
            continue;
        }
        texts.push_back(entry.get<std::string>());
    }
    if (!valid) {
        return std::nullopt;
    }
    return texts;
}

std::optional<Price> ConfigReader::price(const Json& value, std::string_view path) {
    if (!value.is_object()) {
        wrongType(std::string(path), value, "a price object");
        return std::nullopt;
    }
    // Read before the currency is looked at, so a price with faults in both keys reports both.
    const std::optional<int> amount = integer(value, "value", path);
    const Json* currency = find(value, "currency", path, Need::Required);
    if (currency == nullptr) {
        return std::nullopt;
    }
    std::optional<int> currencyType;
    if (currency->is_string()) {
        currencyType = Price::currencyFromWord(currency->get<std::string>());
        // A word that is not known leaves the type empty, and the check at the end then refuses
        // the price.
        if (!currencyType) {
            problem(join(path, "currency"), std::string("unknown currency \"") +
                                                currency->get<std::string>() +
                                                "\" (coins, notes, stars, bonus or video)");
        }
    } else if (currency->is_number_integer()) {
        // Reads the same key again through the integer read to get its range check. The number is
        // not compared with the known currency types, so 9 is accepted here and gives a price that
        // canPurchase refuses.
        currencyType = integer(value, "currency", path);
    } else {
        wrongType(join(path, "currency"), *currency, "a currency word or number");
    }
    if (!amount || !currencyType) {
        return std::nullopt;
    }
    return Price(*currencyType, *amount);
}

} // namespace keyrush
