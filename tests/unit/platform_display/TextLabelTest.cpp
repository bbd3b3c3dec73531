/*
 * Tests text labels by drawing them to a picture and counting coloured pixels, so the checks need
 * no exact glyph shapes. Labels are built from one shared style, rendered through a snapshot, and
 * judged by how many red, blue or dark pixels appear and where their mean x lies. Other tests
 * compare label widths and heights, or the label's own count of rasterisations.
 */
#include "platform/display/TextLabel.hpp"
#include "platform/display/Snapshot.hpp"

#include "TestPictures.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Counts {
    int red = 0;
    int blue = 0;
    int dark = 0;
    double redMeanX = 0;
    double blueMeanX = 0;
};

// Sorts nearly opaque pixels into three colours. The gap between the limits 60 and 180 leaves
// blended edge pixels out: red 120 on an opaque pixel counts as neither red nor dark.
Counts countColours(const PixelImage& img) {
    Counts c;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const Rgba p = pixelAt(img, x, y);
            if (p.a > 200 && p.r > 180 && p.g < 60 && p.b < 60) {
                ++c.red;
                // Holds the sum of x positions during the scan and becomes a mean only after the
                // loops.
                c.redMeanX += x;
            } else if (p.a > 200 && p.b > 180 && p.r < 60 && p.g < 60) {
                ++c.blue;
                c.blueMeanX += x;
            } else if (p.a > 200 && p.r < 60 && p.g < 60 && p.b < 60) {
                ++c.dark;
            }
        }
    }
    // Without a pixel of that colour the mean stays 0, so a test must check the count before it
    // relies on the mean.
    c.redMeanX = c.red > 0 ? c.redMeanX / c.red : 0;
    c.blueMeanX = c.blue > 0 ? c.blueMeanX / c.blue : 0;
    return c;
}

// Big bold strokes give plenty of solid pixels for the colour counts to find.
TextStyle style() {
    TextStyle s;
    s.size = 40;
    s.bold = true;
    s.color = 0x000000;
    return s;
}

TEST(TextLabel, UpperCaseFontTagStillColoursItsSpan) {
    auto label = std::make_shared<TextLabel>(style());
    label->setRichText("<FONT COLOR='#FF0000'>RED</FONT> plain");
    EXPECT_EQ(label->shownText(), "RED plain");
    const Counts c = countColours(Snapshot::ofObject(*label, 1.0));
    EXPECT_GT(c.red, 50);
    EXPECT_GT(c.dark, 50);
    EXPECT_EQ(c.blue, 0);
}

TEST(TextLabel, TwoSpansGetTheirOwnColoursInOrder) {
    auto label = std::make_shared<TextLabel>(style());
    label->setRichText("<font color='#FF0000'>AAA</font> <font color='#0000FF'>BBB</font>");
    const Counts c = countColours(Snapshot::ofObject(*label, 1.0));
    EXPECT_GT(c.red, 50);
    EXPECT_GT(c.blue, 50);
    // Compares mean positions, which shows that the first span's colour stayed on the left and the
    // colours were not swapped.
    EXPECT_LT(c.redMeanX, c.blueMeanX);
}

TEST(TextLabel, MarkupLikeCharactersShowLiterally) {
    const char* texts[] = {"Fish & Chips", "<b>not bold</b>", "<font color='#FF0000'>unclosed",
                           "a < b > c",    "&amp; <span>",    "\xff\xfe broken utf8"};
    for (const char* t : texts) {
        auto rich = std::make_shared<TextLabel>(style());
        rich->setRichText(t);
        auto plain = std::make_shared<TextLabel>(style(), t);
        // Both lay out; rich text keeps every character of these.
        EXPECT_GT(rich->width(), 10.0) << t;
        EXPECT_GT(plain->width(), 10.0) << t;
        // The text with invalid UTF-8 only has to lay out and draw; its shown form is not compared
        // with the input bytes.
        if (std::string(t).find('\xff') == std::string::npos) {
            EXPECT_EQ(rich->shownText(), t);
            EXPECT_EQ(plain->shownText(), t);
        }
        const Counts c = countColours(Snapshot::ofObject(*rich, 1.0));
        EXPECT_EQ(c.red, 0) << t; // nothing interpreted as a colour
        EXPECT_GT(c.dark, 20) << t;
    }
}

TEST(TextLabel, LiteralTagIsWiderThanItsContent) {
    auto literal = std::make_shared<TextLabel>(style());
    literal->setRichText("<b>x</b>");
    auto content = std::make_shared<TextLabel>(style(), "x");
    // Seven characters are laid out against one, so a label that swallowed the tag would be about
    // as wide as its content and fail.
    EXPECT_GT(literal->width(), content->width() * 3);
}

TEST(TextLabel, RasterisesOnlyWhenTextStyleOrScaleChange) {
    auto label = std::make_shared<TextLabel>(style(), "Score");
    (void)label->picture(1.0, StageQuality::High);
    EXPECT_EQ(label->rasterizations(), 1);
    (void)label->picture(1.0, StageQuality::High);
    // Setting the text and colour the label already has must not invalidate the cached picture, so
    // the count stays at 1 after the next request.
    label->setText("Score");
    label->setColor(0x000000);
    (void)label->picture(1.0, StageQuality::High);
    EXPECT_EQ(label->rasterizations(), 1);
    label->setText("Score 2");
    (void)label->picture(1.0, StageQuality::High);
    EXPECT_EQ(label->rasterizations(), 2);
    label->setBold(false);
    (void)label->picture(1.0, StageQuality::High);
    EXPECT_EQ(label->rasterizations(), 3);
    (void)label->picture(2.0, StageQuality::High);
    // The new scale needs a new picture although text and style are unchanged.
    EXPECT_EQ(label->rasterizations(), 4);
    // The picture's width is in label units, not pixels: at scale 2 it still matches the label's
    // width to within 1.
    EXPECT_NEAR(label->picture(2.0, StageQuality::High)->width(), label->width(), 1.0);
}

TEST(TextLabel, BoxWidthAlignsText) {
    struct Case {
        TextAlign align;
        bool wrap;
        double minMeanX, maxMeanX;
    };
    // In a box 400 wide the centred text must have its mean within 50 of the middle, 200, and left
    // or right text within 100 of its edge. Each alignment runs with and without wrapping.
    for (const Case c : {Case{TextAlign::Left, false, 0, 100}, Case{TextAlign::Center, false, 150, 250},
                         Case{TextAlign::Right, false, 300, 400}, Case{TextAlign::Left, true, 0, 100},
                         Case{TextAlign::Center, true, 150, 250}, Case{TextAlign::Right, true, 300, 400}}) {
        TextStyle s = style();
        s.boxWidth = 400;
        s.align = c.align;
        s.wrap = c.wrap;
        s.color = 0xFF0000;
        auto label = std::make_shared<TextLabel>(s, "Hi");
        const PixelImage img = Snapshot::ofObject(*label, 1.0);
        EXPECT_EQ(img.width, 400);
        const Counts k = countColours(img);
        // Needed before the position checks: a picture with no red has mean 0, which would pass
        // for left alignment.
        EXPECT_GT(k.red, 20);
        EXPECT_GE(k.redMeanX, c.minMeanX);
        EXPECT_LE(k.redMeanX, c.maxMeanX);
    }
}

TEST(TextLabel, WrapsInsideTheBox) {
    TextStyle s = style();
    s.boxWidth = 200;
    auto one = std::make_shared<TextLabel>(s, "word word word word word word");
    s.wrap = true;
    auto wrapped = std::make_shared<TextLabel>(s, "word word word word word word");
    // Both labels have the same text and box width and differ in the wrap flag, so the extra
    // height must come from added lines.
    EXPECT_GT(wrapped->height(), one->height() * 2.5);
    EXPECT_DOUBLE_EQ(wrapped->width(), 200);
}

} // namespace
