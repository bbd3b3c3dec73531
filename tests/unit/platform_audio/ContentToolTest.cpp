/*
 * Checks the content tools from the bottom up: first the parsers for sample names, recipe lines
 * and the names list, then the subprocess runner, then whole builds. The parser tests feed text in
 * memory and expect a RecipeError whose message points at the fault, while two of them load the
 * recipe files of the source tree. The build tests write recipes into one temporary directory, run
 * ContentBuilder into another, and decode the MP3 files found there. What a build leaves on disk
 * is the state the next build in the same test starts from.
 */
#include "tools/ContentBuilder.hpp"

#include "AudioFixtures.hpp"
#include "platform/audio/Mp3Decoder.hpp"
#include "tools/InstrumentRecipes.hpp"
#include "tools/NamesFile.hpp"
#include "tools/RecipeError.hpp"
#include "tools/SampleName.hpp"
#include "tools/Subprocess.hpp"
#include "tools/SynthRenderer.hpp"
#include "tools/UiSoundRecipes.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <fstream>

using keyrush::tools::ContentBuilder;
using keyrush::tools::InstrumentRecipes;
using keyrush::tools::NamesFile;
using keyrush::tools::RecipeError;
using keyrush::tools::SampleName;
using keyrush::tools::UiSoundRecipes;

namespace {

// Replaces an existing file, which is how tests swap a fixture recipe for their own. The temporary
// stream is destroyed at the end of its statement, so the text is flushed and closed before a
// build reads it.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Turns a thrown RecipeError into its message. An empty result means nothing was thrown, so
// comparing with "" is enough to prove a rejection; another type of exception is not caught here
// and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RecipeError& e) {
        return e.what();
    }
    return "";
}

} // namespace

// For a row with valid false the three numbers are placeholders: the test compares them only after
// a successful parse.
struct NameCase {
    const char* text;
    bool valid;
    int lengthClass;
    int number;
    int midiKey;
};

// googletest prints parameters through this operator, which it finds because it stands in the same
// namespace as the struct.
std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << '"' << c.text << '"';
}

class SampleNameCase : public ::testing::TestWithParam<NameCase> {};

TEST_P(SampleNameCase, ParsesOnlyRealNames) {
    const auto name = SampleName::parse(GetParam().text);
    // ASSERT rather than EXPECT: when validity is wrong there is no point in comparing fields. For
    // a rejected name the optional is empty and the block below is skipped.
    ASSERT_EQ(name.has_value(), GetParam().valid) << GetParam().text;
    if (name) {
        EXPECT_EQ(name->lengthClass, GetParam().lengthClass);
        EXPECT_EQ(name->number, GetParam().number);
        EXPECT_EQ(name->midiKey(), GetParam().midiKey);
        // The parsed name must format back to its input, so the padding in "l8-00" has to survive
        // although the number is 0.
        EXPECT_EQ(name->text(), GetParam().text);
    }
}

// In the valid rows the key is the number plus 24, for example 36 + 24 = 60. The rejected rows
// cover a wrong digit count, a class of 3, a trailing extension, a leading path, a negative number
// and a wrong first letter.
INSTANTIATE_TEST_SUITE_P(
    Names, SampleNameCase,
    ::testing::Values(NameCase{"l4-36", true, 4, 36, 60}, NameCase{"l8-00", true, 8, 0, 24},
                      NameCase{"l16-01", true, 16, 1, 25}, NameCase{"l2-72", true, 2, 72, 96},
                      NameCase{"l8-5", false, 0, 0, 0}, NameCase{"l8-005", false, 0, 0, 0},
                      NameCase{"l3-36", false, 0, 0, 0}, NameCase{"l8-36.mp3", false, 0, 0, 0},
                      NameCase{"../l8-36", false, 0, 0, 0}, NameCase{"l8--1", false, 0, 0, 0},
                      NameCase{"x8-36", false, 0, 0, 0}, NameCase{"l8-104", false, 0, 0, 0}));

// One faulty text, the line number counted from 1 that the error must give, and a fragment its
// message must contain. Both recipe parsers use it for their cases.
struct BadLine {
    const char* text;
    int line;
    const char* says;
};

std::ostream& operator<<(std::ostream& out, const BadLine& c) {
    return out << "line " << c.line << ": " << c.says;
}

class InstrumentRecipeLine : public ::testing::TestWithParam<BadLine> {};

// A bad recipe line is an error that names the file and the line.
TEST_P(InstrumentRecipeLine, IsAnErrorWithItsLineNumber) {
    // The lambda needs no capture because GetParam is a static member in googletest. The cast
    // drops the parsed result, since only the exception matters here.
    const std::string error =
        errorOf([] { (void)InstrumentRecipes::parse(GetParam().text, "instruments.txt"); });
    EXPECT_NE(error.find("instruments.txt:" + std::to_string(GetParam().line) + ": "), std::string::npos)
        << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InstrumentRecipeLine,
    ::testing::Values(BadLine{"piano 0 0 100 8\n\n# c\nharp 0 x 100 8\n", 4, "program 'x'"},
                      BadLine{"piano 0 0 100\n", 1, "expected"}, BadLine{"piano 0 128 100 8\n", 1, "program"},
                      BadLine{"piano 0 0 100 8,3\n", 1, "classes"},
                      BadLine{"pi/ano 0 0 100 8\n", 1, "instrument id"},
                      BadLine{"piano 0 0 100 8\npiano 0 1 100 8\n", 2, "already"},
                      BadLine{"piano 0 0 0 8\n", 1, "velocity"}));

TEST(InstrumentRecipes, ShippedRecipesParse) {
    const auto recipes =
        InstrumentRecipes::load(std::filesystem::path(KEYRUSH_SOURCE_DIR) / "tools/instruments.txt");
    std::vector<std::string> ids;
    for (const auto& r : recipes) {
        ids.push_back(r.id);
    }
    // The comparison includes order, and the indexes below rely on it: 0 is the piano and 5 the
    // vocals.
    EXPECT_EQ(ids, (std::vector<std::string>{"piano", "musicbox", "guitar", "marimba", "harp", "vocals"}));
    EXPECT_EQ(recipes[0].program, 0);
    EXPECT_EQ(recipes[5].program, 52);
    EXPECT_EQ(ContentBuilder::fullGrid(recipes[0]).size(), 3u * 72u);
    EXPECT_EQ(ContentBuilder::fullGrid(recipes[5]).front().text(), "l8-00");
}

class UiRecipeLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(UiRecipeLine, IsAnErrorWithItsLineNumber) {
    const std::string error = errorOf([] { (void)UiSoundRecipes::parse(GetParam().text, "ui-sounds.txt"); });
    EXPECT_NE(error.find("ui-sounds.txt:" + std::to_string(GetParam().line) + ": "), std::string::npos)
        << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UiRecipeLine,
    ::testing::Values(BadLine{"ping 0 9 0 96:0:30\nbonus 0 9 0 96:0\n", 2, "note '96:0'"},
                      BadLine{"ping 0 9 0\n", 1, "expected"}, BadLine{"ping 0 9 loud 96:0:30\n", 1, "gain"},
                      BadLine{"ping 0 9 0 200:0:30\n", 1, "note"},
                      BadLine{"\n\n\nping! 0 9 0 96:0:30\n", 4, "sound name"}));

// Every interface sound the game plays has a recipe.
TEST(UiSoundRecipes, ShippedRecipesCoverEverySound) {
    const auto recipes =
        UiSoundRecipes::load(std::filesystem::path(KEYRUSH_SOURCE_DIR) / "tools/ui-sounds.txt");
    std::vector<std::string> names;
    for (const auto& r : recipes) {
        names.push_back(r.name);
    }
    // Sorting makes the order in the recipe file irrelevant. The expected list must stay sorted
    // too, and a missing, extra or repeated name breaks the equality.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "applause",  "bonus",        "brightReveal", "buttonClick", "buy",  "customizedBonus",
                  "drop",      "faster",       "highlight",    "locked",      "lose", "magicalDrop",
                  "menuBonus", "miniWoosh",    "newBest",      "newStar",     "ping", "playfulNavigation",
                  "select",    "successLight", "wheel"}));
}

TEST(NamesFile, ReadsTheCatalogueListAndRejectsOtherText) {
    const auto names = NamesFile::parse(R"({"piano": ["l8-36", "l4-40"], "vocals": ["l8-00"]})", "n.json");
    ASSERT_EQ(names.at("piano").size(), 2u);
    EXPECT_EQ(names.at("piano")[1].text(), "l4-40");
    EXPECT_EQ(names.at("vocals")[0].number, 0);
    EXPECT_NE(errorOf([] { (void)NamesFile::parse(R"({"piano": ["../../etc"]})", "n.json"); }).find("n.json"),
              std::string::npos);
    // The list is empty, so the rejection can come only from the instrument id itself. The two
    // checks after it give a top level that is no object and a value that is no list.
    EXPECT_NE(errorOf([] { (void)NamesFile::parse(R"({"../x": []})", "n.json"); }), "");
    EXPECT_NE(errorOf([] { (void)NamesFile::parse(R"([1, 2])", "n.json"); }), "");
    EXPECT_NE(errorOf([] { (void)NamesFile::parse(R"({"piano": "l8-36"})", "n.json"); }), "");
}

TEST(Subprocess, ReportsExitCodeAndMissingProgram) {
    EXPECT_TRUE(keyrush::tools::Subprocess::run({"true"}).ok());
    // Proves two things at once: the child's own exit code comes back unchanged, and its stderr
    // text ends up in the error field.
    const auto failed = keyrush::tools::Subprocess::run({"sh", "-c", "echo broken >&2; exit 3"});
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_NE(failed.error.find("broken"), std::string::npos);
    // Arguments are never seen by a shell.
    const auto literal = keyrush::tools::Subprocess::run({"test", "a;b", "=", "a;b"});
    EXPECT_TRUE(literal.ok());
    // A program that cannot be found gives a result that is not ok; an exception would fail this
    // test.
    EXPECT_FALSE(keyrush::tools::Subprocess::run({"no-such-program-here"}).ok());
}

// Holds a small valid setup that tests may overwrite before calling build(). It yields four files:
// two piano samples, one marimba sample and one interface sound. The sample names use the length
// class their recipe lists, 4 for piano and 8 for marimba.
class ContentBuilderTest : public ::testing::Test {
protected:
    ContentBuilderTest() {
        writeText(recipes.path() / "instruments.txt", "piano 0 0 96 4\nmarimba 0 12 100 8\n");
        writeText(recipes.path() / "ui-sounds.txt", "ping 0 9 0 96:0:30:90\n");
        writeText(recipes.path() / "names.json", R"({"piano": ["l4-36", "l4-45"], "marimba": ["l8-48"]})");
    }

    // Makes a new ContentBuilder on each call, so a second build can't lean on members left from
    // the first.
    ContentBuilder::Summary build() {
        ContentBuilder::Options options;
        options.installDir = install.path();
        options.recipesDir = recipes.path();
        options.namesFile = recipes.path() / "names.json";
        return ContentBuilder(options).run();
    }

    audio_test::TempDir recipes;
    audio_test::TempDir install;
};

// Rendered samples decode through the game's own decoder at the pitch of their names,
// below -1 dBFS; a second run renders nothing.
TEST_F(ContentBuilderTest, RendersDecodableSamplesAtTheirPitchOnce) {
    const auto first = build();
    EXPECT_EQ(first.rendered, 4);
    struct Expect {
        const char* file;
        double hz;
    };
    // The pitches follow from the names: number 45 is key 69, which is 440 Hz, and number 48 is
    // key 72, three semitones higher at 523.25 Hz.
    for (const Expect e :
         {Expect{"instruments/piano/l4-36.mp3", 261.63}, Expect{"instruments/piano/l4-45.mp3", 440.0},
          Expect{"instruments/marimba/l8-48.mp3", 523.25}}) {
        const auto decoded = platform::Mp3Decoder::decodeFile(install.path() / e.file);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        // The window starts at 0.05 s, past the onset. A tolerance of 1% is well below a semitone,
        // about 6%, so a sample rendered one key off fails.
        EXPECT_NEAR(audio_test::pitchHz(*decoded.pcm, 0.05, 0.35), e.hz, e.hz * 0.01) << e.file;
        float peak = 0.0f;
        for (const float s : decoded.pcm->samples) {
            peak = std::max(peak, std::fabs(s));
        }
        // -1 dBFS is 10^(-1/20), about 0.891. The lower bound next to it catches a file that
        // decodes but is nearly silent.
        EXPECT_LT(peak, 0.891f) << e.file;
        EXPECT_GT(peak, 0.1f) << e.file;
    }
    EXPECT_TRUE(platform::Mp3Decoder::decodeFile(install.path() / "assets/ui-sounds/ping.mp3").ok());

    // Taken before the second build, so that an unchanged time confirms, apart from the builder's
    // own counts, that the file was not rewritten.
    const auto modified = std::filesystem::last_write_time(install.path() / "instruments/piano/l4-36.mp3");
    const auto second = build();
    EXPECT_EQ(second.rendered, 0);
    EXPECT_EQ(second.upToDate, 4);
    EXPECT_EQ(std::filesystem::last_write_time(install.path() / "instruments/piano/l4-36.mp3"), modified);

    // A changed recipe or a deleted file is made again, and only that.
    writeText(recipes.path() / "ui-sounds.txt", "ping 0 9 0 98:0:30:90\n");
    std::filesystem::remove(install.path() / "instruments/marimba/l8-48.mp3");
    const auto third = build();
    // The two are the ping, whose note went from 96 to 98, and the deleted marimba sample; both
    // piano samples stay as they were.
    EXPECT_EQ(third.rendered, 2);
    EXPECT_EQ(third.upToDate, 2);
}

// One gain per instrument: two pitches keep the level ratio the soundfont gives them (a
// per-file normalisation would bring both to the same peak).
TEST_F(ContentBuilderTest, OneGainForEveryPitchOfAnInstrument) {
    writeText(recipes.path() / "names.json", R"({"piano": ["l4-12", "l4-60"]})");
    build();
    // The ratios are comparable only if the builder renders from this same soundfont; build() sets
    // none in its options. The font must be installed at this path, or the test stops at the next
    // check.
    keyrush::tools::SynthRenderer synth("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    ASSERT_EQ(synth.error(), "");
    const auto peak = [](const std::vector<float>& samples) {
        float p = 0.0f;
        for (const float s : samples) {
            p = std::max(p, std::fabs(s));
        }
        return p;
    };
    // Renders the note directly, without the builder's gain. The two zeros and the velocity 96
    // repeat the fixture's piano recipe and must change along with it.
    const auto raw = [&](int number) {
        const SampleName name{4, number};
        return peak(synth.render(0, 0, {{name.midiKey(), 0.0, name.holdSeconds(), 96}}));
    };
    // ASSERT can't be used in a lambda that returns a value, so a failed decode is recorded and
    // gives 0 instead of touching the samples.
    const auto made = [&](const char* file) {
        const auto decoded = platform::Mp3Decoder::decodeFile(install.path() / file);
        EXPECT_TRUE(decoded.ok()) << decoded.error;
        return decoded.ok() ? peak(decoded.pcm->samples) : 0.0f;
    };
    // A shared gain cancels out: raw peaks of 0.2 and 0.4 with a gain of 2 become 0.4 and 0.8, and
    // both ratios are 0.5. Separate normalisation would make the second ratio 1.
    const float rawRatio = raw(12) / raw(60);
    const float madeRatio = made("instruments/piano/l4-12.mp3") / made("instruments/piano/l4-60.mp3");
    EXPECT_NEAR(madeRatio / rawRatio, 1.0f, 0.1f) << "raw " << rawRatio << ", made " << madeRatio;
    // Without this check, equal raw levels would let per-file normalisation pass unnoticed.
    EXPECT_GT(std::fabs(rawRatio - 1.0f), 0.1f); // the two pitches really differ in level
}

TEST_F(ContentBuilderTest, BadRecipeStopsBeforeRendering) {
    writeText(recipes.path() / "instruments.txt", "piano 0 0 96 4\n\nharp 0 46 100 eight\n");
    try {
        build();
        FAIL() << "a bad recipe was accepted";
    } catch (const RecipeError& e) {
        EXPECT_NE(std::string(e.what()).find("instruments.txt:3: "), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(install.path() / "instruments/piano/l4-36.mp3"));
}

// The error must name the instrument, so that a wrong entry in the names list can be found.
TEST_F(ContentBuilderTest, NamesOfAnInstrumentWithoutRecipeAreAnError) {
    writeText(recipes.path() / "names.json", R"({"banjo": ["l8-36"]})");
    try {
        build();
        FAIL() << "names without a recipe were accepted";
    } catch (const RecipeError& e) {
        EXPECT_NE(std::string(e.what()).find("banjo"), std::string::npos) << e.what();
    }
}
