#pragma once

// Running one of the program's executables from a test and reading what it left behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// This test process's scratch folder for `prefix`: `prefix`-<process id> in the temporary folder.
inline std::filesystem::path scratchFolder(const std::string& prefix) {
    return std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
}

// A fresh path in this test process's scratch folder.
inline std::filesystem::path scratch(const std::string& prefix, const std::string& name) {
    auto dir = scratchFolder(prefix);
    std::filesystem::create_directories(dir);
    std::filesystem::remove_all(dir / name);
    return dir / name;
}

// A suite's scratch folder: `scratch(name)` is a fresh path in it, `scratch.written(name)` one
// a run left there, as it stands.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string prefix)
        : prefix_(std::move(prefix)) {}
    [[nodiscard]] std::filesystem::path operator()(const std::string& name) const {
        return program_run::scratch(prefix_, name);
    }
    [[nodiscard]] std::filesystem::path written(const std::string& name) const {
        return scratchFolder(prefix_) / name;
    }

private:
    std::string prefix_;
};

// Whether xvfb-run is there for the runs in a real window.
inline bool haveVirtualDisplay() {
    return run("command -v xvfb-run").exitCode == 0;
}

// xvfb-run's options for a display number of this process's own, from `first` on: the machine
// runs other virtual displays at the same time, and xvfb-run's own choice races with theirs.
inline std::string ownDisplayOptions(int first) {
    static int next = 0;
    return "-a -n " + std::to_string(first + (::getpid() % 4000) * 8 + (next++ % 8));
}

#ifdef KEYRUSH_EXECUTABLE
// Whether a sanitizer build of the game looks for leaks when it ends. Most tests check leaks in
// their own process only; a test of how the program ends checks the child's too, with the
// suppressions for what system libraries keep.
enum class ChildLeaks { Ignored, Checked };

// The game built here, with the install folder of this source tree: `environment` (NAME=value
// pairs) goes before it, `options` after.
inline Outcome runKeyrush(const std::string& options, const std::string& environment = "",
                          ChildLeaks leaks = ChildLeaks::Ignored) {
    const std::string leakOptions = leaks == ChildLeaks::Checked
                                        ? std::string("LSAN_OPTIONS=suppressions=") + KEYRUSH_SOURCE_DIR +
                                              "/tests/lsan.supp:print_suppressions=0 "
                                        : std::string("LSAN_OPTIONS=detect_leaks=0 ");
    return run((environment.empty() ? std::string() : environment + " ") + leakOptions +
               std::string(KEYRUSH_EXECUTABLE) + " --install-dir " + KEYRUSH_SOURCE_DIR + " " + options);
}

// How a suite runs the game headless: `options` every run of it passes (switches), and
// `environment` before the program (a time zone). A run adds its data folder, the services'
// base address when it has one, and its own options after the suite's.
struct HeadlessGame {
    std::string options;
    std::string environment;

    Outcome operator()(const std::string& args, const std::filesystem::path& dataDir) const {
        return runKeyrush("--headless " + options + " --data-dir " + dataDir.string() + " " + args,
                          environment);
    }
    Outcome operator()(const std::string& base, const std::string& args,
                       const std::filesystem::path& dataDir) const {
        return (*this)("--service-base-url " + base + " " + args, dataDir);
    }
};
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
