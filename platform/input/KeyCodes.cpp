/*
 * Maps SDL keycodes and key names from scripts to one set of codes, so that a real key press and a
 * scripted one give the same number. Both lookups are stateless and answer nullopt for a key
 * outside the set. A key added to one of them has to be added to the other to keep them in step.
 */
#include "platform/input/KeyCodes.hpp"

#include <SDL.h>
#include <array>
#include <cctype>
#include <string>

namespace platform {

std::optional<int> KeyCodes::fromSdl(int k) {
    if (k >= SDLK_a && k <= SDLK_z) {
        // SDL's letter keycodes are the lower-case characters, so the offset moves them to upper
        // case: SDLK_c is 2 past SDLK_a and gives 'A' + 2 = 67.
        return 'A' + (k - SDLK_a);
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        return '0' + (k - SDLK_0);
    }
    switch (k) {
    case SDLK_BACKSPACE:
        return BACKSPACE;
    case SDLK_TAB:
        return TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return ENTER;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return ESCAPE;
    case SDLK_SPACE:
        return SPACE;
    case SDLK_LEFT:
        return LEFT;
    case SDLK_UP:
        return UP;
    case SDLK_RIGHT:
        return RIGHT;
    case SDLK_DOWN:
        return DOWN;
    default:
        return std::nullopt;
    }
}

std::optional<int> KeyCodes::fromName(std::string_view name) {
    // The cast matters: isalnum and toupper are undefined for negative char values. "e" and "E"
    // both give 69.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])) != 0) {
        return std::toupper(static_cast<unsigned char>(name[0]));
    }
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Named {
        std::string_view name;
        int code;
    };
    // Names must be upper case here, as the input is raised before comparing. The size must equal
    // the number of entries: a spare one would have an empty name and match empty input with code
    // 0.
    static constexpr std::array<Named, 9> names{{{"BACKSPACE", BACKSPACE},
                                                 {"TAB", TAB},
                                                 {"ENTER", ENTER},
                                                 {"ESCAPE", ESCAPE},
                                                 {"SPACE", SPACE},
                                                 {"LEFT", LEFT},
                                                 {"UP", UP},
                                                 {"RIGHT", RIGHT},
                                                 {"DOWN", DOWN}}};
    for (const Named& n : names) {
        if (n.name == upper) {
            return n.code;
        }
    }
    return std::nullopt;
}

} // namespace platform
