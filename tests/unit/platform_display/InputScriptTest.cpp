/*
 * Checks how the text form of an input script becomes a list of entries, and how bad scripts are
 * refused. Valid text is passed to InputScript::parse and the entries are read back field by
 * field. Malformed text must raise ScriptError with a message that starts with the script's name
 * and the line at fault, and loading a file that does not exist raises the same type.
 */
#include "platform/app/InputScript.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

using platform::InputScript;
using platform::ScriptError;
using Kind = platform::InputScript::Kind;

namespace {

TEST(InputScript, ReadsEveryEventKindInFrameOrder) {
    const InputScript s = InputScript::parse("# a comment\n"
                                             "10 press 384 900   # inline comment\n"
                                             "\n"
                                             "5 move 1.5 -20\n"
                                             "12 release 384 900\n"
                                             "30 touch-begin 1 200 700\n"
                                             "31 touch-end 1 200 700\n"
                                             "40 key e\n"
                                             "40 key SPACE\n"
                                             "41 key-down d\n"
                                             "50 key-up D\n"
                                             "60 resize 1366 768");
    const auto& e = s.entries();
    ASSERT_EQ(e.size(), 10u);
    // Entries are sorted by frame, not kept in written order: the move at frame 5 stands on the
    // fourth line but comes first. The two keys at frame 40 keep the order they were written in.
    EXPECT_EQ(e[0].frame, 5u);
    EXPECT_EQ(e[0].kind, Kind::Move);
    EXPECT_DOUBLE_EQ(e[0].x, 1.5);
    EXPECT_DOUBLE_EQ(e[0].y, -20);
    EXPECT_EQ(e[1].kind, Kind::Press);
    EXPECT_EQ(e[1].line, 2);
    EXPECT_EQ(e[3].kind, Kind::TouchBegin);
    EXPECT_EQ(e[3].touchId, 1);
    // Letters are stored in upper case whichever way they are written: "e" gives 'E' here, and "d"
    // and "D" name the same key.
    EXPECT_EQ(e[5].keyCode, 'E');
    EXPECT_EQ(e[6].keyCode, 32);
    EXPECT_EQ(e[7].kind, Kind::KeyDown);
    EXPECT_EQ(e[8].kind, Kind::KeyUp);
    EXPECT_EQ(e[8].keyCode, 'D');
    EXPECT_EQ(e[9].kind, Kind::Resize);
    EXPECT_EQ(e[9].width, 1366);
    EXPECT_EQ(e[9].height, 768);
}

TEST(InputScript, WindowKeysAreReadAsTheWindowSystemNamesThem) {
    struct Case {
        const char* written;
        SDL_Keycode key;
        int modifiers;
    };
    // Names match in any letter case, and ENTER and Return are the same key. Modifiers are stored
    // as SDL's left-hand variants, so a check against KMOD_RALT alone would not match ALT+ENTER.
    const Case cases[] = {
        {"F11", SDLK_F11, 0},
        {"f11", SDLK_F11, 0},
        {"ALT+ENTER", SDLK_RETURN, KMOD_LALT},
        {"alt+Return", SDLK_RETURN, KMOD_LALT},
        {"CTRL+SHIFT+A", SDLK_a, KMOD_LCTRL | KMOD_LSHIFT},
        {"Space", SDLK_SPACE, 0},
    };
    for (const Case& c : cases) {
        const InputScript s = InputScript::parse(std::string("7 window-key ") + c.written);
        ASSERT_EQ(s.entries().size(), 1u) << c.written;
        const auto& e = s.entries()[0];
        EXPECT_EQ(e.kind, Kind::WindowKey) << c.written;
        EXPECT_EQ(e.frame, 7u) << c.written;
        EXPECT_EQ(e.sdlKey, c.key) << c.written;
        EXPECT_EQ(e.sdlModifiers, c.modifiers) << c.written;
    }
}

TEST(InputScript, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"1 press 1 2\nx press 1 2", "demo:2:"},
        {"0 press 1 2", "demo:1:"},
        {"\n\n3 jump 1 2", "demo:3: unknown event \"jump\""},
        {"3 press 1", "demo:1:"},
        {"3 press 1 2 3", "demo:1:"},
        {"3 press a b", "demo:1: coordinates"},
        {"3 touch-begin -1 2 3", "demo:1:"},
        {"3 key F13", "demo:1: unknown key"},
        {"3 key-up", "demo:1: \"key-up\" is written FRAME key-up K"},
        {"3", "demo:1: missing"},
        {"3 press nan 1", "demo:1:"},
        {"3 resize 1366", "demo:1: \"resize\" is written FRAME resize W H"},
        {"3 resize 0 768", "demo:1: a window size"},
        {"3 resize 1366.5 768", "demo:1: a window size"},
        {"3 resize 20000 768", "demo:1: a window size"},
        {"3 window-key", "demo:1: \"window-key\" is written FRAME window-key"},
        {"3 window-key NOSUCHKEY", "demo:1: unknown window key"},
        {"3 window-key META+F11", "demo:1: unknown window key"},
    };
    for (const Case& c : cases) {
        try {
            (void)InputScript::parse(c.text, "demo");
            // Reached only if parse did not throw; without it, a malformed script that was
            // accepted would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test: the expected text must open the message, and whatever follows is free to
            // change.
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
        }
    }
}

TEST(InputScript, MissingFileIsAClearError) {
    EXPECT_THROW((void)InputScript::load("/nonexistent/script.txt"), ScriptError);
}

} // namespace
