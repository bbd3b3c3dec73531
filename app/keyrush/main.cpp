#include "app/keyrush/StartScene.hpp"
#include "platform/app/AppRunner.hpp"
#include "platform/app/InputScript.hpp"

#include <iostream>

int main(int argc, char** argv) {
    platform::AppOptions options;
    try {
        options = platform::AppOptions::parse(argc, argv);
    } catch (const platform::OptionsError& e) {
        std::cerr << "keyrush: " << e.what() << "\n" << platform::AppOptions::usage() << "\n";
        return 2;
    }
    try {
        platform::AppRunner runner(options);
        runner.stage().setBackgroundColor(0xE6D7D0);
        runner.stage().addChild(std::make_shared<keyrush::StartScene>(runner.stage()));
        return runner.run();
    } catch (const platform::ScriptError& e) {
        std::cerr << "keyrush: " << e.what() << "\n";
        return 2;
    } catch (const platform::AppError& e) {
        std::cerr << "keyrush: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "keyrush: " << e.what() << "\n";
        return 1;
    }
}
