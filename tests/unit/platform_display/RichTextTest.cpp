/*
 * Checks the parser that turns a string with font and br tags into plain text plus coloured runs,
 * and the colour parser for the forms a colour attribute may take. A table pairs each markup
 * string with the expected text and runs; the markup is printed on failure to identify the row.
 */
#include "platform/display/RichText.hpp"

#include <gtest/gtest.h>

using platform::RichText;
using Run = platform::RichText::Run;

namespace {

struct ParseCase {
    const char* markup;
    const char* text;
    // A run is start, end and colour, counted in the shown text without tags, with the end
    // exclusive: in "a red b" the word red is {2, 5}.
    std::vector<Run> runs;
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, ShowsTextAndColouredRuns) {
    const ParseCase c = GetParam();
    const RichText r = RichText::parse(c.markup);
    EXPECT_EQ(r.text, c.text) << c.markup;
    EXPECT_EQ(r.runs, c.runs) << c.markup;
}

// Unmatched or malformed font tags, unknown tags and entities stay in the text as written. A
// well-formed font tag without a usable colour is removed but adds no run. Nested colours split
// into adjoining runs, and the outer colour resumes after the inner tag closes.
INSTANTIATE_TEST_SUITE_P(
    Table, RichTextParse,
    ::testing::Values(
        ParseCase{"plain", "plain", {}},
        ParseCase{"a <font color='#FF0000'>red</font> b", "a red b", {{2, 5, 0xFF0000}}},
        ParseCase{"<FONT COLOR='#ff0000'>X</FONT>", "X", {{0, 1, 0xFF0000}}},
        ParseCase{"<Font Color=\"#00FF00\">g</fOnT>", "g", {{0, 1, 0x00FF00}}},
        ParseCase{"<font color='#F00'>r</font><font color='#0000FF'>b</font>",
                  "rb",
                  {{0, 1, 0xFF0000}, {1, 2, 0x0000FF}}},
        ParseCase{"<font color='#FF0000'>a<font color='#0000FF'>b</font>c</font>",
                  "abc",
                  {{0, 1, 0xFF0000}, {1, 2, 0x0000FF}, {2, 3, 0xFF0000}}},
        ParseCase{"one<br>two<BR/>three<br />four\nfive", "one\ntwo\nthree\nfour\nfive", {}},
        ParseCase{"a & b &amp; c", "a & b &amp; c", {}}, ParseCase{"<b>bold</b>", "<b>bold</b>", {}},
        ParseCase{"<font color='#FF0000'>never closed", "<font color='#FF0000'>never closed", {}},
        ParseCase{"stray </font> end", "stray </font> end", {}},
        ParseCase{"x < y and <font color='#FF0000'", "x < y and <font color='#FF0000'", {}},
        ParseCase{"<font color='#FF0000>broken quote</font>", "<font color='#FF0000>broken quote</font>", {}},
        ParseCase{"<font size='3'>no colour</font>", "no colour", {}},
        ParseCase{"<font color='nonsense'>kept</font>", "kept", {}},
        ParseCase{"<fontx>t</fontx>", "<fontx>t</fontx>", {}},
        ParseCase{"<font color=0x00FF00>bare</font>", "bare", {{0, 4, 0x00FF00}}}, ParseCase{"", "", {}}));

TEST(RichTextColor, ParsesTheWrittenForms) {
    EXPECT_EQ(RichText::parseColor("#1A2B3C"), 0x1A2B3Cu);
    // The short form doubles each digit: a, b, c become AA, BB, CC.
    EXPECT_EQ(RichText::parseColor("#abc"), 0xAABBCCu);
    EXPECT_EQ(RichText::parseColor("0xFF8800"), 0xFF8800u);
    // Colour names, a wrong number of digits and digits that are not hexadecimal give no colour at
    // all.
    EXPECT_FALSE(RichText::parseColor("red"));
    EXPECT_FALSE(RichText::parseColor("#12345"));
    EXPECT_FALSE(RichText::parseColor("#GG0000"));
}

} // namespace
