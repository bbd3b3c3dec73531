#pragma once

#include "app/keyrush-server/BackupService.hpp"
#include "app/keyrush-server/ServerSettings.hpp"
#include "app/keyrush-server/Storage.hpp"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace httplib {
class Server;
}

namespace keyrush::server {

// Every remote service of the game on one HTTP(S) server:
//   GET  /health, /date, /gifts.json, /config.json, /metadata.zip
//   POST /backup/<application id>/<REST key>/users/register, .../users/login
//   PUT  /backup/<application id>/<REST key>/users/<objectId>
// A bounded pool of worker threads answers; bodies above the limit get 413, bodies that
// are not JSON 400, unknown addresses 404, all with a JSON error. One log line per
// request: time, method, operation, status and duration; never keys, tokens or bodies.
class ServiceServer {
public:
    // Throws SettingsError when HTTPS cannot be set up.
    ServiceServer(const ServerSettings& settings, Storage& storage, std::ostream& log);
    ~ServiceServer();
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    // Binds the address and port (port 0: a free one) and returns the port; throws SettingsError.
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    void stop();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] int port() const { return port_; }

    // The log's name of a request: the address without the keys and ids in it.
    [[nodiscard]] static std::string operationOf(const std::string& path);

private:
    void routes();
    void writeLog(const std::string& line);

    ServerSettings settings_;
    Storage& storage_;
    std::ostream& log_;
    std::mutex logMutex_;
    std::string shippedConfig_;
    BackupService backup_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
};

} // namespace keyrush::server
