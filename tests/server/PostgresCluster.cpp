/*
 * Runs a private PostgreSQL server for tests by driving initdb, pg_ctl and createdb through the
 * shell. The constructor finds the binaries, makes the folder, initialises the data and starts the
 * server, stopping at the first failure with a message in error_ instead of an exception. Callers
 * therefore check ready() before newDatabase(), which does throw. The destructor stops the server
 * before it deletes the folder.
 */
#include "tests/server/PostgresCluster.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace keyrush::server::testing {
namespace {

// Binding to port 0 makes the kernel pick an unused port, which getsockname reads back. The socket
// is closed again because PostgreSQL has to bind that number itself; 0 comes back if either call
// fails.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

std::string findPostgresBin() {
    std::error_code error;
    std::vector<std::filesystem::path> found;
    // With the error_code overload a missing folder gives an empty range instead of an exception,
    // so the caller gets an empty string.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) {
            found.push_back(entry.path() / "bin");
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back().string();
}

} // namespace

PostgresCluster& PostgresCluster::instance(bool durable) {
    static PostgresCluster cluster(durable);
    return cluster;
}

// The command ends up inside single quotes, so it may contain double quotes but no single quote.
// Its output is appended to setup.log, and only exit status 0 counts as success.
bool PostgresCluster::runAsOwner(const std::string& command) const {
    const std::string line =
        ::geteuid() == 0 ? "runuser -u postgres -- sh -c '" + command + "'" : "sh -c '" + command + "'";
    return std::system((line + " >>" + (dir_ / "setup.log").string() + " 2>&1").c_str()) == 0;
}

PostgresCluster::PostgresCluster(bool durable) {
    bin_ = findPostgresBin();
    if (bin_.empty()) {
        error_ = "PostgreSQL is not installed (./setup installs the postgresql package)";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "keyrush-postgres-XXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX in place, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    dir_ = ::mkdtemp(name.data());
    // mkdtemp makes a folder only its creator can enter, so root has to hand it over before the
    // postgres user can write there.
    if (::geteuid() == 0) {
        const passwd* owner = ::getpwnam("postgres");
        if (owner == nullptr || ::chown(dir_.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            error_ = "no postgres user to run PostgreSQL as";
            return;
        }
    }
    port_ = freeLoopbackPort();
    const std::string data = (dir_ / "data").string();
    if (!runAsOwner(bin_ + "/initdb --no-sync -A trust -U keyrush -D " + data)) {
        error_ = "initdb failed, see " + (dir_ / "setup.log").string();
        return;
    }
    // With -w pg_ctl waits, here up to 60 seconds, until the server takes connections, so
    // newDatabase() can connect at once. The double quotes keep the server's own options together
    // as the single value of -o. The Unix socket goes into the temporary folder through -k, so no
    // system folder has to be writable.
    started_ =
        runAsOwner(bin_ + "/pg_ctl -w -t 60 -D " + data + " -l " + (dir_ / "server.log").string() +
                   " -o \"-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " +
                   dir_.string() + (durable ? "" : " -c fsync=off") + " -c max_connections=200\" start");
    if (!started_) {
        error_ = "PostgreSQL did not start, see " + (dir_ / "server.log").string();
    }
}

PostgresCluster::~PostgresCluster() {
    // An immediate stop skips the clean shutdown, which costs nothing as the data is deleted next.
    if (started_) {
        (void)runAsOwner(bin_ + "/pg_ctl -w -D " + (dir_ / "data").string() + " -m immediate stop");
    }
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
}

std::string PostgresCluster::newDatabase() {
    // In process 1234 the names run test_1234_1, test_1234_2 and so on.
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    const std::string address = "postgresql://keyrush@127.0.0.1:" + std::to_string(port_);
    if (!runAsOwner(bin_ + "/createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U keyrush " + name)) {
        throw std::runtime_error("createdb failed, see " + (dir_ / "setup.log").string());
    }
    return address + "/" + name;
}

} // namespace keyrush::server::testing
