#pragma once

#include "app/keyrush-server/ServerCommands.hpp"
#include "app/keyrush-server/ServiceServer.hpp"
#include "app/keyrush-server/Storage.hpp"
#include "tests/server/PostgresCluster.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace keyrush::server::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

enum class StorageKind { Sqlite, Postgres };
std::string storageName(const ::testing::TestParamInfo<StorageKind>& info);

// The settings of a server on a free loopback port using the given storage, with cheap
// password hashing so tests stay quick (the hashing itself is tested at full strength).
ServerSettings testSettings(StorageKind kind, const TempDir& dir);

constexpr const char* APP_ID = "test-application-id";
constexpr const char* REST_KEY = "test-rest-key";

// The real server in this process, answering on a free loopback port until destroyed.
class RunningServer {
public:
    explicit RunningServer(ServerSettings settings);
    ~RunningServer();
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] httplib::Client client() const;
    [[nodiscard]] std::string backupPath(const std::string& operation, const std::string& appId = APP_ID,
                                         const std::string& restKey = REST_KEY) const;
    [[nodiscard]] Storage& storage() { return *storage_; }
    // The request log; stops the server first, since a line is written after its answer went out.
    [[nodiscard]] std::string log() {
        stop();
        return log_.str();
    }
    void stop();

private:
    ServerSettings settings_;
    std::unique_ptr<Storage> storage_;
    std::ostringstream log_;
    std::unique_ptr<ServiceServer> server_;
    std::thread thread_;
    int port_ = 0;
};

// Parses an answer body, failing the test when it is not JSON.
nlohmann::json bodyJson(const httplib::Result& result);

} // namespace keyrush::server::testing
