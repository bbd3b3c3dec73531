#include "app/keyrush-tool/CatalogueTool.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        keyrush::CatalogueTool tool(std::cout, std::cerr);
        const int code = tool.run(args);
        std::cout.flush();
        return code;
    } catch (const std::exception& error) {
        std::cerr << "keyrush-tool: " << error.what() << "\n";
        return 1;
    }
}
