/*
 * Checks number, time and class-name helpers by comparing fixed inputs with exact results,
 * together with time spans and text label helpers. Two empty classes are registered under invented
 * names, so that lookups by name have something to find. The registration macros stand outside the
 * namespaces and run before any test body.
 */
#include "framework/utils/Snippets.hpp"

#include "FrameworkTest.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/TimeSpan.hpp"

namespace halcyon::fakes {
// The two differ only in how they are registered: Creatable can be built from its name, Named can
// only be looked up.
class Creatable : public Object {};
class Named : public Object {};
} // namespace halcyon::fakes

HALCYON_REGISTER_CREATABLE_CLASS(halcyon::fakes::Creatable, halcyon::Object, "test.display.bmp::Creatable")
HALCYON_REGISTER_CLASS(halcyon::fakes::Named, "test.models::Named")

namespace halcyon {
namespace {

struct GmkCase {
    double n;
    const char* text;
};

class GmkFormatTest : public ::testing::TestWithParam<GmkCase> {};

TEST_P(GmkFormatTest, ShortensLargeNumbers) {
    EXPECT_EQ(Snippets::toGMKFormat(GetParam().n), GetParam().text);
}

// Shortening starts at 100000, with one decimal that is dropped when it is zero. The unit is
// picked before rounding: 999999 is 999.999 thousands, which rounds to "1000K" and does not move
// up to "1M".
INSTANTIATE_TEST_SUITE_P(Cases, GmkFormatTest,
                         ::testing::Values(GmkCase{0, "0"}, GmkCase{99999, "99999"}, GmkCase{100000, "100K"},
                                           GmkCase{123456, "123.5K"}, GmkCase{999999, "1000K"},
                                           GmkCase{1500000, "1.5M"}, GmkCase{1000000, "1M"},
                                           GmkCase{2000000000, "2G"}, GmkCase{2345678901, "2.3G"}));

TEST(SnippetsTest, DigitsAndMinutesSeconds) {
    EXPECT_EQ(Snippets::toNDigitFormat(7), "07");
    EXPECT_EQ(Snippets::toNDigitFormat(123), "123");
    // The second argument is a minimum width, two by default: shorter numbers get leading zeros,
    // and longer ones such as 123 are not cut.
    EXPECT_EQ(Snippets::toNDigitFormat(5, 4), "0005");
    EXPECT_EQ(Snippets::millisecondsToMmSs(0), "00:00");
    // Fractions of a second are dropped: 61999 ms is 61 whole seconds.
    EXPECT_EQ(Snippets::millisecondsToMmSs(61999), "01:01");
    EXPECT_EQ(Snippets::millisecondsToMmSs(3600000 + 125000), "02:05"); // minutes wrap at 60
}

// The third argument takes the place of the random draw in 0..1. Three values share that range, so
// 0.5 x 3 = 1.5 falls on the second value, 4.
TEST(SnippetsTest, RandIntervalCoversBothEnds) {
    EXPECT_EQ(Snippets::randInterval(3, 5, 0.0), 3);
    EXPECT_EQ(Snippets::randInterval(3, 5, 0.999999), 5);
    EXPECT_EQ(Snippets::randInterval(3, 5, 0.5), 4);
}

TEST(SnippetsTest, ClassesByQualifiedOrDottedName) {
    // The last separator may be a dot or a double colon; both spellings must lead to the same
    // type.
    auto byDots = Snippets::getClassFromClassName("test.display.bmp.Creatable");
    auto byColons = Snippets::getClassFromClassName("test.display.bmp::Creatable");
    ASSERT_TRUE(byDots.has_value());
    EXPECT_EQ(*byDots, std::type_index(typeid(fakes::Creatable)));
    EXPECT_EQ(byColons, byDots);
    EXPECT_FALSE(Snippets::getClassFromClassName("test.display.bmp.Missing").has_value());

    auto made = Snippets::getNewClassInstanceFromClassName<Object>("test.display.bmp.Creatable");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Snippets::getObjectClass(*made), std::type_index(typeid(fakes::Creatable)));
    EXPECT_EQ(Snippets::getNewClassInstanceFromClassName<Object>("test.models.Named"),
              nullptr); // not creatable
    EXPECT_EQ(ClassRegistry::instance().qualifiedName(typeid(fakes::Named)), "test.models::Named");
}

TEST(TimeSpanTest, ComponentsOfPositiveAndNegativeSpans) {
    // This is 1 day, 1 hour, 1 minute, 1 second and 1 ms added up: 86400000 + 3600000 + 60000 +
    // 1000 + 1.
    TimeSpan a(90061001);
    EXPECT_EQ(a.days(), 1);
    EXPECT_EQ(a.hours(), 1);
    EXPECT_EQ(a.minutes(), 1);
    EXPECT_EQ(a.seconds(), 1);
    EXPECT_EQ(a.milliseconds(), 1);
    TimeSpan day(86400000);
    EXPECT_EQ(day.days(), 1);
    EXPECT_EQ(day.hours(), 0);
    EXPECT_EQ(TimeSpan(1.9).totalMilliseconds(), 1.0);

    const auto now = std::chrono::system_clock::now();
    // The span runs from the first date to the second, so an earlier second date gives a negative
    // one. 3723 s is 1 h 2 min 3 s, and each part carries the sign, rounded towards zero.
    auto back = TimeSpan::fromDates(now, now - std::chrono::milliseconds(3723000));
    EXPECT_LT(back.totalMilliseconds(), 0);
    EXPECT_EQ(back.hours(), -1);
    EXPECT_EQ(back.minutes(), -2);
    EXPECT_EQ(back.seconds(), -3);
    EXPECT_EQ(TimeSpan::fromHours(2).totalMinutes(), 120);
    EXPECT_EQ(TimeSpan::fromSeconds(90).add(now) - now, std::chrono::seconds(90));
}

} // namespace
} // namespace halcyon

#include "platform/display/TextLabel.hpp"

namespace halcyon {
namespace {

TEST(SnippetsTest, FontSizeAbsoluteAndRelative) {
    platform::TextLabel label;
    Snippets::setTextLabelFontSize(label, 40);
    EXPECT_EQ(label.style().size, 40);
    // The flag makes the number a change to the current size: 40 - 6 = 34.
    Snippets::setTextLabelFontSize(label, -6, true);
    EXPECT_EQ(label.style().size, 34);
}

TEST(SnippetsTest, BlittedLabelIsDrawnOnceUntilItChanges) {
    platform::TextLabel label;
    label.setText("1234");
    Snippets::blitText(label);
    const int once = label.rasterizations();
    EXPECT_EQ(once, 1);
    // Nothing changed since the first blit, so the drawn text is reused and the count stays at
    // one.
    Snippets::blitText(label);
    EXPECT_EQ(label.rasterizations(), once);
}

} // namespace
} // namespace halcyon
