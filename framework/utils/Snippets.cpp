/*
 * Stateless helpers for random integers, class lookup, labels and number texts. The time text is
 * put together with toNDigitFormat(), while toGMKFormat() picks a unit by size and leaves the
 * writing to shortForm() or, below 100000, to plainNumber().
 */
#include "framework/utils/Snippets.hpp"

#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextLabel.hpp"

#include <cmath>
#include <cstdio>

namespace halcyon {

int Snippets::randInterval(int min, int max, double random) {
    // The + 1 makes max reachable: 1 to 6 with a draw of 0.99 gives floor(5.94) + 1 = 6.
    return static_cast<int>(std::floor(random * (max - min + 1))) + min;
}

std::optional<std::type_index> Snippets::getClassFromClassName(std::string_view name) {
    return ClassRegistry::instance().classFromName(name);
}

void Snippets::setTextLabelFontSize(platform::TextLabel& label, double size, bool relative) {
    label.setSize(relative ? label.style().size + size : size);
}

void Snippets::blitText(platform::TextLabel& label) {
    const auto* stage = label.stage();
    (void)label.picture(platform::PictureLibrary::getInstance().displayScale(),
                        stage != nullptr ? stage->quality() : platform::StageQuality::High);
}

std::string Snippets::toNDigitFormat(long long n, int digits) {
    std::string text = std::to_string(n);
    if (static_cast<int>(text.size()) < digits) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    return text;
}

std::string Snippets::millisecondsToMmSs(double milliseconds) {
    // Minutes wrap at 60 and hours are dropped: 3661000 ms gives 01:01.
    const auto minutes = static_cast<long long>(std::floor(milliseconds / 60000.0)) % 60;
    const auto seconds = static_cast<long long>(std::floor(milliseconds / 1000.0)) % 60;
    return toNDigitFormat(minutes) + ":" + toNDigitFormat(seconds);
}

namespace {
std::string plainNumber(double n) {
    char buffer[64];
    if (n == std::floor(n) && std::fabs(n) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", n);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.15g", n);
    }
    return buffer;
}

std::string shortForm(double n, double unit, const char* suffix) {
    char buffer[64];
    // Rounded to one decimal, halves away from zero, and a trailing .0 is cut below: 1250000 in
    // millions gives 1.3M, 2000000 gives 2M.
    std::snprintf(buffer, sizeof buffer, "%.1f", std::round(n / unit * 10.0) / 10.0);
    std::string text = buffer;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
        text.resize(text.size() - 2);
    }
    return text + suffix;
}
} // namespace

std::string Snippets::toGMKFormat(double n) {
    if (n >= 1000000000.0) {
        return shortForm(n, 1000000000.0, "G");
    }
    if (n >= 1000000.0) {
        return shortForm(n, 1000000.0, "M");
    }
    // Thousands start at 100000, so 99999 is still written in full while 100000 becomes 100K.
    // Negative numbers also fall through to the full form.
    if (n >= 100000.0) {
        return shortForm(n, 1000.0, "K");
    }
    return plainNumber(n);
}

} // namespace halcyon
