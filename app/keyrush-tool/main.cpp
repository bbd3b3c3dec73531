/*
 * Chooses a command class by the first argument and returns its result as the exit code. The
 * arguments passed on still begin with the command word. An exception that escapes a command
 * becomes one line on standard error and exit code 1.
 */
#include "app/keyrush-tool/CatalogueTool.hpp"
#include "app/keyrush-tool/ImportMidiCommand.hpp"
#include "app/keyrush-tool/LeaderboardPrinter.hpp"
#include "app/keyrush-tool/SongRenderer.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        int code = 0;
        if (!args.empty() && args.front() == "render") {
            code = keyrush::SongRenderer(std::cout, std::cerr).run(args);
        } else if (!args.empty() && args.front() == "import-midi") {
            code = keyrush::ImportMidiCommand(std::cout, std::cerr).run(args);
        } else if (!args.empty() && args.front() == "leaderboards") {
            code = keyrush::LeaderboardPrinter(std::cout, std::cerr).run(args);
        } else {
            // No argument at all, or any word not matched above, ends up here, so this class also
            // answers for unknown commands.
            code = keyrush::CatalogueTool(std::cout, std::cerr).run(args);
        }
        std::cout.flush();
        return code;
    } catch (const std::exception& error) {
        std::cerr << "keyrush-tool: " << error.what() << "\n";
        return 1;
    }
}
