#pragma once

#include <filesystem>
#include <string>

namespace keyrush::server::testing {

// A throwaway PostgreSQL cluster from the system's postgresql package, in a temporary
// folder, listening on a free loopback port. Started once per test program, on first use;
// every test gets a database of its own. Runs as the postgres user when we are root,
// since initdb refuses root.
class PostgresCluster {
public:
    // The first call decides: durable (fsync on, as in production) or fast for tests.
    static PostgresCluster& instance(bool durable = false);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    [[nodiscard]] bool ready() const { return error_.empty(); }
    [[nodiscard]] const std::string& error() const { return error_; }
    // A new, empty database's postgresql:// address.
    [[nodiscard]] std::string newDatabase();

private:
    explicit PostgresCluster(bool durable);
    [[nodiscard]] bool runAsOwner(const std::string& command) const;

    std::filesystem::path dir_;
    std::string bin_;
    int port_ = 0;
    int databases_ = 0;
    bool started_ = false;
    std::string error_;
};

} // namespace keyrush::server::testing
