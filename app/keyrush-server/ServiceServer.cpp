/*
 * Serves the game's remote calls with httplib, reading gifts, catalogues and archives from Storage
 * and passing backup calls to BackupService. The constructor picks HTTP or HTTPS and registers the
 * handlers; bind() must then come before run(). A request has its start time noted before routing,
 * goes through its route, gets a JSON error if it failed without a body, and is logged last.
 * Worker threads run the handlers concurrently and share storage_, backup_ and the log, whose
 * lines logMutex_ keeps apart.
 */
#include "app/keyrush-server/ServiceServer.hpp"

#include "app/keyrush-server/GiftList.hpp"
#include "platform/io/JsonFile.hpp"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

namespace keyrush::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Set when a request's handling starts on a worker thread, read by the log line.
thread_local std::optional<SteadyClock::time_point> requestStart;

// BackupService gets this as its clock. It is the wall clock because expiry times are stored in
// the database, where steady clock values would lose their meaning after a restart.
std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // gmtime_r fills a local tm; gmtime would share one buffer between worker threads logging at
    // the same time.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void answerJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void answerError(httplib::Response& res, int status, const std::string& message) {
    answerJson(res, status, nlohmann::json{{"code", status}, {"message", message}});
}

const char* reasonOf(int status) {
    switch (status) {
    case 400:
        return "Bad request.";
    case 401:
        return "Unauthorized.";
    case 404:
        return "No such address.";
    case 405:
        return "Method not allowed.";
    case 413:
        return "Request body too large.";
    case 414:
        return "Address too long.";
    default:
        return status >= 500 ? "The server failed to answer." : "Request refused.";
    }
}

// The library listens with a backlog of 5, so a burst of clients connecting at once would
// see connections dropped; the queue is widened once the socket listens.
template <class Base> class WideBacklog : public Base {
public:
    using Base::Base;
    // svr_sock_ is a protected member of httplib's server, hence the derived class. A second
    // listen() on a listening socket just changes its backlog.
    void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

// WideBacklog<SSLServer> does not derive from WideBacklog<Server>, so both casts are needed to
// cover what makeServer() returns.
void widenBacklog(httplib::Server& server) {
    if (auto* plain = dynamic_cast<WideBacklog<httplib::Server>*>(&server)) {
        plain->widenBacklog();
    } else if (auto* secure = dynamic_cast<WideBacklog<httplib::SSLServer>*>(&server)) {
        secure->widenBacklog();
    }
}

std::unique_ptr<httplib::Server> makeServer(const ServerSettings& settings) {
    if (settings.cert.empty()) {
        return std::make_unique<WideBacklog<httplib::Server>>();
    }
    auto server =
        std::make_unique<WideBacklog<httplib::SSLServer>>(settings.cert.c_str(), settings.key.c_str());
    // httplib does not throw when the certificate or key fails to load; it leaves the server
    // invalid, so that is tested here.
    if (!server->is_valid()) {
        throw SettingsError("cannot serve HTTPS with " + settings.cert + " and " + settings.key);
    }
    return server;
}

} // namespace

// Copies the settings but keeps references to storage and log, so both must outlive this object.
// The shipped catalogue is read once here; a changed file shows after a restart.
ServiceServer::ServiceServer(const ServerSettings& settings, Storage& storage, std::ostream& log)
    : settings_(settings)
    , storage_(storage)
    , log_(log)
    , shippedConfig_(readText(settings.shippedConfig))
    , backup_(storage,
              BackupService::Settings{settings.applicationId, settings.restKey, settings.tokenLifetimeSeconds,
                                      settings.passwordIterations},
              secondsNow)
    , http_(makeServer(settings)) {
    const auto workers = static_cast<std::size_t>(settings_.workers);
    // httplib owns the queue it gets and deletes it when it stops.
    http_->new_task_queue = [workers] {
        // A kept-alive connection occupies its worker until it closes, so this number also limits
        // how many connections are served at the same time.
        return new httplib::ThreadPool(workers);
    };
    http_->set_payload_max_length(static_cast<std::size_t>(settings_.maxBodyBytes));
    http_->set_read_timeout(10);
    http_->set_write_timeout(10);
    http_->set_keep_alive_max_count(1000);
    // Short, because an idle kept-alive client holds a worker for this many seconds.
    http_->set_keep_alive_timeout(2);
    http_->set_tcp_nodelay(true);
    routes();
}

ServiceServer::~ServiceServer() {
    stop();
}

// Skips the two path parts holding the id and key, then maps the rest to a fixed name, so no text
// of the caller's own gets through. For /backup/A/K/users/login the search starts at 8, finds
// slashes at 9 and 11, and the rest from 12 is users/login. With fewer slashes, as in /backup/A,
// the answer is "backup".
std::string ServiceServer::operationOf(const std::string& path) {
    static const std::string backup = "/backup/";
    if (path.rfind(backup, 0) == 0) {
        // /backup/<id>/<key>/users/<operation or objectId>
        std::size_t at = backup.size();
        for (int skip = 0; skip < 2 && at != std::string::npos; ++skip) {
            at = path.find('/', at);
            at = at == std::string::npos ? at : at + 1;
        }
        if (at == std::string::npos) {
            return "backup";
        }
        const std::string rest = path.substr(at);
        if (rest == "users/login" || rest == "users/register") {
            return rest;
        }
        return rest.rfind("users/", 0) == 0 ? "users/<objectId>" : "backup";
    }
    for (const char* known : {"/health", "/date", "/gifts.json", "/config.json", "/metadata.zip"}) {
        if (path == known) {
            return known + 1;
        }
    }
    // The path itself is left out, since a mistyped address may still contain keys.
    return "unknown";
}

void ServiceServer::writeLog(const std::string& line) {
    const std::lock_guard lock(logMutex_);
    log_ << line << '\n';
    log_.flush();
}

void ServiceServer::routes() {
    httplib::Server& http = *http_;
    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = SteadyClock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::string duration = "-";
        // Unset when a request failed before the pre-routing handler ran, for instance on a
        // malformed request line; the duration then stays a dash.
        if (requestStart) {
            const double ms =
                std::chrono::duration<double, std::milli>(SteadyClock::now() - *requestStart).count();
            std::ostringstream text;
            text.precision(2);
            text << std::fixed << ms << "ms";
            duration = text.str();
            // The thread goes on to other requests, and one that fails early would otherwise be
            // timed from this start.
            requestStart.reset();
        }
        writeLog(utcStamp() + " " + req.method + " " + operationOf(req.path) + " " +
                 std::to_string(res.status) + " " + duration);
    });
    // httplib calls this for statuses from 400 up. An error a route has already written, such as
    // the one with code 8002, has a body and is kept.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            answerError(res, res.status, reasonOf(res.status));
        }
    });
    // Exceptions thrown by a route, such as StorageError, end here: the log gets the reason, the
    // caller a general sentence with status 503.
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            std::string what = "unknown failure";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            writeLog(utcStamp() + " error in " + operationOf(req.path) + ": " + what);
            answerError(res, 503, "The service is unavailable; try again later.");
        });

    http.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        answerJson(res, 200, nlohmann::json{{"status", "ok"}});
    });
    http.Get("/date", [](const httplib::Request&, httplib::Response& res) {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        res.set_header("Cache-Control", "no-store");
        // tm counts years from 1900 and months from 0, so tm_year 130 with tm_mon 0 answers year
        // 2030, month 1.
        answerJson(res, 200,
                   nlohmann::json{{"year", utc.tm_year + 1900},
                                  {"month", utc.tm_mon + 1},
                                  {"day", utc.tm_mday},
                                  {"hours", utc.tm_hour},
                                  {"minutes", utc.tm_min},
                                  {"seconds", utc.tm_sec}});
    });
    http.Get("/gifts.json", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        answerJson(res, 200, giftListJson(storage_.newestGifts()));
    });
    http.Get("/config.json", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        // Storage is asked on each request, so a new publication replaces the shipped catalogue
        // without a restart.
        if (auto published = storage_.latestPublication()) {
            res.set_content(std::move(published->configText), "application/json");
        } else if (!shippedConfig_.empty()) {
            res.set_content(shippedConfig_, "application/json");
        } else {
            answerError(res, 404, "No catalogue has been published.");
        }
    });
    http.Get("/metadata.zip", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        if (auto archive = storage_.latestArchive()) {
            res.set_content(std::move(*archive), "application/zip");
        } else {
            answerError(res, 404, "No content archive has been published.");
        }
    });

    // Keys first, then the body: a caller without the keys learns nothing else.
    const auto backupRoute = [this](auto&& operation) {
        // The handler outlives this call, so it copies operation. matches[1] and matches[2] are
        // the id and key from the route's pattern.
        return [this, operation](const httplib::Request& req, httplib::Response& res) {
            if (!backup_.keysMatch(req.matches[1], req.matches[2])) {
                const auto refused = BackupService::refusal(401, 3000, "Invalid application id or REST key.");
                answerJson(res, refused.status, refused.body);
                return;
            }
            const auto body = platform::JsonFile::parse(req.body);
            if (!body) {
                answerJson(res, 400, nlohmann::json{{"code", 8002}, {"message", "The body is not JSON."}});
                return;
            }
            const BackupService::Answer answer = operation(req, body.value());
            answerJson(res, answer.status, answer.body);
        };
    };
    http.Post(R"(/backup/([^/]+)/([^/]+)/users/login)",
              backupRoute([this](const httplib::Request&, const nlohmann::json& body) {
                  return backup_.login(body);
              }));
    http.Post(R"(/backup/([^/]+)/([^/]+)/users/register)",
              backupRoute([this](const httplib::Request&, const nlohmann::json& body) {
                  return backup_.registerUser(body);
              }));
    http.Put(R"(/backup/([^/]+)/([^/]+)/users/([^/]+))",
             backupRoute([this](const httplib::Request& req, const nlohmann::json& body) {
                 // The objectId comes from the address and the token from a header; an absent
                 // header gives an empty string.
                 return backup_.upload(req.matches[3], req.get_header_value("user-token"), body);
             }));
}

// With port 0 the system chooses, and port_ records its choice. Until this succeeds port() returns
// 0.
int ServiceServer::bind() {
    if (settings_.port == 0) {
        port_ = http_->bind_to_any_port(settings_.bind);
        if (port_ <= 0) {
            throw SettingsError("cannot listen on " + settings_.bind);
        }
    } else {
        if (!http_->bind_to_port(settings_.bind, settings_.port)) {
            throw SettingsError("cannot listen on " + settings_.bind + ":" + std::to_string(settings_.port) +
                                " (in use?)");
        }
        port_ = settings_.port;
    }
    widenBacklog(*http_);
    return port_;
}

// Blocks the calling thread, so stop() has to come from another one.
bool ServiceServer::run() {
    return http_->listen_after_bind();
}

// Does not wait for run() to return; a thread still inside run() has to finish before this object
// is destroyed.
void ServiceServer::stop() {
    if (http_) {
        http_->stop();
    }
}

bool ServiceServer::isRunning() const {
    return http_->is_running();
}

} // namespace keyrush::server
