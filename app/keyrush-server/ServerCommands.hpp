#pragma once

#include "app/keyrush-server/ServerSettings.hpp"
#include "app/keyrush-server/Storage.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace keyrush::server {

// SQLite in the data directory, or PostgreSQL when --database names one.
[[nodiscard]] std::unique_ptr<Storage> openStorage(const ServerSettings& settings, std::size_t connections);

// The keyrush-server command line: serve (the default), publish, grant, gifts.
class ServerCommands {
public:
    ServerCommands(std::ostream& out, std::ostream& err);
    // args without the program name. Returns the exit code.
    int run(const std::vector<std::string>& args);

    [[nodiscard]] static std::string usage();

private:
    int serve(const ServerSettings& settings, const std::vector<std::string>& rest);
    int publish(const ServerSettings& settings, const std::vector<std::string>& rest);
    int grant(const ServerSettings& settings, const std::vector<std::string>& rest);
    int gifts(const ServerSettings& settings, const std::vector<std::string>& rest);
    int fail(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace keyrush::server
