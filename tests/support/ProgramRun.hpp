#pragma once

// Running one of the program's executables from a test and reading what it left behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace program_run {

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command, stdout and stderr together.
inline Outcome run(const std::string& command) {
    Outcome o;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return o;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
        o.output += buf;
    }
    const int status = ::pclose(pipe);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// A fresh path in this test process's scratch folder.
inline std::filesystem::path scratch(const std::string& prefix, const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::remove_all(dir / name);
    return dir / name;
}

#ifdef KEYRUSH_EXECUTABLE
// The game built here, with the install folder of this source tree: `environment` (NAME=value
// pairs) goes before it, `options` after. Leaks are checked in the test's own process, not in
// the child it runs.
inline Outcome runKeyrush(const std::string& options, const std::string& environment = "") {
    return run((environment.empty() ? std::string() : environment + " ") + "LSAN_OPTIONS=detect_leaks=0 " +
               std::string(KEYRUSH_EXECUTABLE) + " --install-dir " + KEYRUSH_SOURCE_DIR + " " + options);
}
#endif

// True when the run was refused because this build fixes the debug switches.
inline bool switchesAreFixed(const Outcome& o) {
    return o.exitCode != 0 && o.output.find("debug switches are fixed") != std::string::npos;
}

// A script of input lines (or any text file) for a run.
inline void writeScript(const std::filesystem::path& path, const std::string& lines) {
    std::ofstream out(path);
    out << lines;
}

inline nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return nullptr;
    }
    return nlohmann::json::parse(in, nullptr, false);
}

} // namespace program_run
