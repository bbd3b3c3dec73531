#include "tests/server/ServerTestSupport.hpp"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace keyrush::server::testing {
namespace {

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
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) {
            found.push_back(entry.path() / "bin");
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back().string();
}

} // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "keyrush-server-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = ::mkdtemp(name.data());
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

PostgresCluster& PostgresCluster::instance() {
    static PostgresCluster cluster;
    return cluster;
}

bool PostgresCluster::runAsOwner(const std::string& command) const {
    const std::string line =
        ::geteuid() == 0 ? "runuser -u postgres -- sh -c '" + command + "'" : "sh -c '" + command + "'";
    return std::system((line + " >>" + (dir_ / "setup.log").string() + " 2>&1").c_str()) == 0;
}

PostgresCluster::PostgresCluster() {
    bin_ = findPostgresBin();
    if (bin_.empty()) {
        error_ = "PostgreSQL is not installed (./setup installs the postgresql package)";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "keyrush-postgres-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    dir_ = ::mkdtemp(name.data());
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
    started_ = runAsOwner(bin_ + "/pg_ctl -w -t 60 -D " + data + " -l " + (dir_ / "server.log").string() +
                          " -o \"-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " +
                          dir_.string() + " -c fsync=off -c max_connections=200\" start");
    if (!started_) {
        error_ = "PostgreSQL did not start, see " + (dir_ / "server.log").string();
    }
}

PostgresCluster::~PostgresCluster() {
    if (started_) {
        (void)runAsOwner(bin_ + "/pg_ctl -w -D " + (dir_ / "data").string() + " -m immediate stop");
    }
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
}

std::string PostgresCluster::newDatabase() {
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    const std::string address = "postgresql://keyrush@127.0.0.1:" + std::to_string(port_);
    if (!runAsOwner(bin_ + "/createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U keyrush " + name)) {
        ADD_FAILURE() << "createdb failed";
    }
    return address + "/" + name;
}

std::string storageName(const ::testing::TestParamInfo<StorageKind>& info) {
    return info.param == StorageKind::Sqlite ? "SQLite" : "PostgreSQL";
}

ServerSettings testSettings(StorageKind kind, const TempDir& dir) {
    ServerSettings settings;
    settings.port = 0;
    settings.dataDir = (dir.path() / "data").string();
    settings.applicationId = APP_ID;
    settings.restKey = REST_KEY;
    settings.passwordIterations = 1000;
    settings.workers = 8;
    settings.maxBodyBytes = 64 * 1024;
    settings.shippedConfig = std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json";
    if (kind == StorageKind::Postgres) {
        PostgresCluster& cluster = PostgresCluster::instance();
        if (!cluster.ready()) {
            throw std::runtime_error(cluster.error());
        }
        settings.database = cluster.newDatabase();
    }
    return settings;
}

RunningServer::RunningServer(ServerSettings settings)
    : settings_(std::move(settings))
    , storage_(openStorage(settings_, static_cast<std::size_t>(settings_.workers)))
    , server_(std::make_unique<ServiceServer>(settings_, *storage_, log_)) {
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->run(); });
    for (int i = 0; i < 500 && !server_->isRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

RunningServer::~RunningServer() {
    server_->stop();
    thread_.join();
}

httplib::Client RunningServer::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

std::string RunningServer::backupPath(const std::string& operation, const std::string& appId,
                                      const std::string& restKey) const {
    return "/backup/" + appId + "/" + restKey + "/" + operation;
}

nlohmann::json bodyJson(const httplib::Result& result) {
    if (!result) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
        return nullptr;
    }
    try {
        return nlohmann::json::parse(result->body);
    } catch (const nlohmann::json::exception&) {
        ADD_FAILURE() << "the answer is not JSON: " << result->body;
        return nullptr;
    }
}

} // namespace keyrush::server::testing
