/*
 * Sets up what the server tests run against: a temporary folder, settings for either storage, and
 * a ServiceServer on a thread of its own. testSettings() puts the data folder inside a TempDir
 * and, for PostgreSQL, takes a new database from the shared cluster. RunningServer opens the
 * storage, binds and serves from those settings. The TempDir must outlive the server, so tests
 * declare it first.
 */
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

std::string storageName(const ::testing::TestParamInfo<StorageKind>& info) {
    return info.param == StorageKind::Sqlite ? "SQLite" : "PostgreSQL";
}

ServerSettings testSettings(StorageKind kind, const TempDir& dir) {
    ServerSettings settings;
    // Port 0 asks for any free port; RunningServer keeps the number that bind() returns.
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

// Members are initialised in the order of their declaration, so settings_ is filled first and the
// later ones read it, not the moved-from parameter. The server is built last because it takes the
// storage and the log.
RunningServer::RunningServer(ServerSettings settings)
    : settings_(std::move(settings))
    , storage_(openStorage(settings_, static_cast<std::size_t>(settings_.workers)))
    , server_(std::make_unique<ServiceServer>(settings_, *storage_, log_)) {
    // Binding before the thread starts means port_ is set by the time client() can be called.
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->run(); });
    // Polls for at most 500 × 2 ms, about a second, until the server reports that it runs.
    for (int i = 0; i < 500 && !server_->isRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

RunningServer::~RunningServer() {
    stop();
}

void RunningServer::stop() {
    server_->stop();
    // After a join the thread is no longer joinable, so the destructor can call stop() again after
    // log() has done so.
    if (thread_.joinable()) {
        thread_.join();
    }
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
        // ADD_FAILURE does not end the test, so the caller goes on with a JSON null.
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
