/*
 * Converts between a sample's written name and its length class and number, and gives the hold
 * time for the class. parse leans on text() to accept a single spelling for each sample.
 */
#include "tools/SampleName.hpp"

#include "tools/RecipeLines.hpp"

namespace keyrush::tools {

std::optional<SampleName> SampleName::parse(const std::string& text) {
    const auto dash = text.find('-');
    if (text.size() < 4 || text[0] != 'l' || dash == std::string::npos) {
        return std::nullopt;
    }
    SampleName name;
    // In 'l16-36' the dash is at 3, giving '16' and '36'. The leading 'l' puts the dash at 1 or
    // later, so dash - 1 cannot wrap.
    const std::string length = text.substr(1, dash - 1);
    const std::string number = text.substr(dash + 1);
    if (!RecipeLines::toInt(length, 2, 16, name.lengthClass) ||
        (name.lengthClass != 2 && name.lengthClass != 4 && name.lengthClass != 8 && name.lengthClass != 16)) {
        return std::nullopt;
    }
    if (number.size() < 2 || number.size() > 3 ||
        !RecipeLines::toInt(number, 0, kHighestNumber, name.number)) {
        return std::nullopt;
    }
    // This also turns away 'l08-36', which reads as class 8.
    if (name.text() != text) { // one spelling per sample: "l8-05", not "l8-005"
        return std::nullopt;
    }
    return name;
}

std::string SampleName::text() const {
    std::string text("l");
    text.append(std::to_string(lengthClass)).append(number < 10 ? "-0" : "-").append(std::to_string(number));
    return text;
}

double SampleName::holdSeconds() const {
    switch (lengthClass) {
    case 16:
        return 0.25;
    case 8:
        return 0.4;
    case 4:
        return 0.8;
    // Class 2, the longest, is handled here.
    default:
        return 1.6;
    }
}

} // namespace keyrush::tools
