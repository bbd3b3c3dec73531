/*
 * Starts a program, collects its standard error through a pipe and reports how it ended. The order
 * matters: the parent closes its own write end after the spawn, since read would otherwise never
 * see the end of the data, then reads to the end, and only then waits for the child.
 */
#include "tools/Subprocess.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>

extern char** environ;

namespace keyrush::tools {

namespace {

// Not copyable, since two owners would destroy the same actions twice.
struct FileActions {
    posix_spawn_file_actions_t actions{};
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

struct FdCloser {
    // -1 means there is nothing to close; run sets it after closing by hand, so the descriptor is
    // not closed twice.
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

Subprocess::Result Subprocess::run(const std::vector<std::string>& argv) {
    Result result;
    if (argv.empty()) {
        result.error = "nothing to run";
        return result;
    }
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the new program. The copy made by dup2 on standard
    // error does not carry the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    FdCloser readEnd{pipeFds[0]};
    FdCloser writeEnd{pipeFds[1]};

    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, writeEnd.fd, STDERR_FILENO);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    // The argument array must end with a null pointer.
    args.push_back(nullptr);

    pid_t pid = 0;
    // Returns the error number directly, so errno is not consulted.
    const int spawnError = posix_spawnp(&pid, args[0], &files.actions, nullptr, args.data(), environ);
    ::close(writeEnd.fd);
    writeEnd.fd = -1;
    if (spawnError != 0) {
        result.error = "cannot run " + argv[0] + ": " + std::strerror(spawnError);
        return result;
    }
    std::string stderrText;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(readEnd.fd, buffer, sizeof buffer);
        if (got > 0) {
            // Beyond 16384 bytes the output is read but not kept, because a full pipe would block
            // the child. The last piece kept may take the text a little past that size.
            if (stderrText.size() < 16384) {
                stderrText.append(buffer, static_cast<std::size_t>(got));
            }
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.error = std::string("waitpid: ") + std::strerror(errno);
            return result;
        }
    }
    // A child ended by a signal leaves exitCode at -1, which ok() treats as failure.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    if (!result.ok()) {
        result.error =
            argv[0] + " failed (" +
            (WIFEXITED(status) ? "exit " + std::to_string(result.exitCode) : std::string("killed")) + ")" +
            (stderrText.empty() ? "" : ": " + stderrText);
    }
    return result;
}

} // namespace keyrush::tools
