/*
 * Hands the arguments after the program name to ServerCommands and exits with its result.
 */
#include "app/keyrush-server/ServerCommands.hpp"

#include <iostream>

int main(int argc, char** argv) {
    keyrush::server::ServerCommands commands(std::cout, std::cerr);
    return commands.run(std::vector<std::string>(argv + 1, argv + argc));
}
