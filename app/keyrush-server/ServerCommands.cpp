/*
 * Runs the server's command line: it splits the arguments into settings and a command, opens
 * storage and carries the command out. The settings parser takes its own flags first, and what it
 * leaves goes to CommandFlags, or in serve to a plain check that nothing is left over. Results go
 * to the out stream as JSON lines, messages to the err stream. Exit code 0 means done, 1 a failure
 * while working and 2 a mistake in the arguments or settings. The serve command alone stays
 * running, with a second thread waiting for the signal to stop.
 */
#include "app/keyrush-server/ServerCommands.hpp"

#include "app/keyrush-server/GiftList.hpp"
#include "app/keyrush-server/PostgresStorage.hpp"
#include "app/keyrush-server/Publisher.hpp"
#include "app/keyrush-server/ServiceServer.hpp"
#include "app/keyrush-server/SqliteStorage.hpp"

#include <charconv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <thread>

namespace keyrush::server {
namespace {

// An unreadable file gives nothing instead of throwing, because the callers differ: the document
// to publish is required, the shipped catalogue is not.
std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The flags of one command: "--name value" pairs and "--name" switches, nothing else.
class CommandFlags {
public:
    // Reading starts at 1 because rest[0] is the command's name, so rest must not be empty. Names
    // have to match whole: "--coins 5" works, while "--coins=5" arrives as one word and is refused
    // as unknown. When a flag is repeated, the last value counts.
    CommandFlags(const std::vector<std::string>& rest, const std::vector<std::string>& valued,
                 const std::vector<std::string>& switches) {
        for (std::size_t i = 1; i < rest.size(); ++i) {
            const std::string& arg = rest[i];
            const auto known = [&](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), arg) != names.end();
            };
            if (known(valued)) {
                if (i + 1 >= rest.size()) {
                    throw SettingsError(arg + " needs a value");
                }
                // The next word is taken as the value whatever it looks like, and the index moves
                // past it so that it is not read as a flag.
                values_[arg] = rest[++i];
            } else if (known(switches)) {
                // The empty text only marks the switch as present for has().
                values_[arg] = "";
            } else {
                throw SettingsError("unknown argument \"" + arg + "\" for " + rest[0]);
            }
        }
    }
    [[nodiscard]] std::optional<std::string> value(const std::string& name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    [[nodiscard]] bool has(const std::string& name) const { return values_.contains(name); }
    // A flag that was not given counts as 0. Signs of trouble such as "12x", "-3" or an empty text
    // throw SettingsError, which run turns into exit code 2.
    [[nodiscard]] std::int64_t count(const std::string& name) const {
        const auto text = value(name);
        if (!text) {
            return 0;
        }
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
        if (error != std::errc() || end != text->data() + text->size() || number < 0 || number > 1000000000) {
            throw SettingsError(name + " needs a whole number from 0 to 1000000000, not \"" + *text + "\"");
        }
        return number;
    }

private:
    std::map<std::string, std::string> values_;
};

} // namespace

std::unique_ptr<Storage> openStorage(const ServerSettings& settings, std::size_t connections) {
    if (settings.usesPostgres()) {
        return std::make_unique<PostgresStorage>(settings.database, connections);
    }
    std::error_code error;
    // Only SQLite needs the directory, so with PostgreSQL nothing is created on disk here. A
    // directory that already exists is no error.
    std::filesystem::create_directories(settings.dataDir, error);
    if (error) {
        throw StorageError("cannot create the data directory " + settings.dataDir + ": " + error.message());
    }
    return std::make_unique<SqliteStorage>(settings.sqliteFile(), connections);
}

ServerCommands::ServerCommands(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err) {}

std::string ServerCommands::usage() {
    return "usage:\n"
           "  keyrush-server [serve] [settings]\n"
           "  keyrush-server publish --config FILE [--pictures DIR] [settings]\n"
           "  keyrush-server grant --device ID [--coins N] [--notes N] [--unlock-video-songs]\n"
           "        [--unlock-bonus-songs] [--unlock-star-songs] [--unlock-all-songs] [--unlock-song-player] "
           "[settings]\n"
           "  keyrush-server gifts [settings]\n" +
           ServerSettings::usage();
}

// Returns the exit code, so a command can report and leave in one statement.
int ServerCommands::fail(const std::string& message) {
    err_ << "keyrush-server: " << message << "\n";
    return 1;
}

int ServerCommands::run(const std::vector<std::string>& args) {
    try {
        // Help is recognised only as the first argument, and before the settings are parsed, so it
        // works even when a settings file is broken.
        if (!args.empty() && (args[0] == "--help" || args[0] == "help" || args[0] == "-h")) {
            out_ << usage();
            return 0;
        }
        std::vector<std::string> rest;
        const ServerSettings settings = ServerSettings::parse(args, rest);
        // An empty rest means that only settings were given, as in "keyrush-server --port 0", and
        // the server starts.
        if (rest.empty() || rest[0] == "serve") {
            return serve(settings, rest);
        }
        if (rest[0] == "publish") {
            return publish(settings, rest);
        }
        if (rest[0] == "grant") {
            return grant(settings, rest);
        }
        if (rest[0] == "gifts") {
            return gifts(settings, rest);
        }
        err_ << "keyrush-server: unknown command \"" << rest[0] << "\"\n" << usage();
        return 2;
    } catch (const SettingsError& error) {
        // Mistakes in arguments or settings also print the usage text. Other exceptions go to the
        // handler below, which prints only the message and gives 1.
        err_ << "keyrush-server: " << error.what() << "\n" << usage();
        return 2;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

int ServerCommands::serve(const ServerSettings& settings, const std::vector<std::string>& rest) {
    if (rest.size() > 1) {
        throw SettingsError("unknown argument \"" + rest[1] + "\"");
    }
    // Termination requests are taken by one thread, which stops the server; every other
    // thread (the workers too) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before anything that may start a thread, since a thread takes its mask from the
    // one that creates it. A thread with these signals unblocked could receive one, and its
    // default action would end the process without a stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::ofstream logFile;
    if (!settings.logFile.empty()) {
        logFile.open(settings.logFile, std::ios::app);
        if (!logFile) {
            return fail("cannot write the log " + settings.logFile);
        }
    }
    // The stream, the storage and the server are declared in this order so that they are destroyed
    // in reverse: the server goes first, while the storage and log it was given still exist.
    std::ostream& log = settings.logFile.empty() ? std::cerr : logFile;
    // One connection for each worker thread.
    const auto storage = openStorage(settings, static_cast<std::size_t>(settings.workers));
    ServiceServer server(settings, *storage, log);
    // The port comes from bind and not from the settings, because with port 0 the real number is
    // known only now. The line printed below shows it.
    const int port = server.bind();
    // Only a warning: the server still starts and serves.
    if (settings.applicationId.empty() || settings.restKey.empty()) {
        err_ << "keyrush-server: no --application-id and --rest-key: the backup service refuses every "
                "request\n";
    }
    err_ << "keyrush-server: serving on " << (settings.cert.empty() ? "http://" : "https://") << settings.bind
         << ":" << port << "/ with " << (settings.usesPostgres() ? "PostgreSQL" : settings.sqliteFile())
         << "\n";
    err_.flush();

    // sigwait takes a blocked signal as an ordinary return value, so stop is called from normal
    // thread code and not from a signal handler. The server is captured by reference, which holds
    // because the thread is joined before this function returns.
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool served = server.run();
    // Wakes the stopper when the server ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}

int ServerCommands::publish(const ServerSettings& settings, const std::vector<std::string>& rest) {
    const CommandFlags flags(rest, {"--config", "--pictures"}, {});
    const auto configPath = flags.value("--config");
    if (!configPath) {
        throw SettingsError("publish needs --config FILE");
    }
    // Read before storage is opened, so a mistyped path does not create a data directory or a
    // database.
    const auto text = readText(*configPath);
    if (!text) {
        return fail("cannot read " + *configPath);
    }
    const auto storage = openStorage(settings, 1);
    // An unreadable shipped catalogue becomes an empty text. The publisher cannot parse that and
    // then compares only with what storage holds.
    Publisher publisher(*storage, readText(settings.shippedConfig).value_or(""));
    std::optional<std::filesystem::path> pictures;
    if (const auto dir = flags.value("--pictures")) {
        pictures = *dir;
    }
    const Publisher::Outcome outcome = publisher.publish(*text, pictures);
    if (!outcome.ok()) {
        err_ << "keyrush-server: " << *configPath << " was not published, " << outcome.problems.size()
             << (outcome.problems.size() == 1 ? " problem:\n" : " problems:\n");
        for (const auto& problem : outcome.problems) {
            err_ << "  " << problem << "\n";
        }
        return 1;
    }
    // Reports the numbers as published, since the metadata version can be higher than the one in
    // the file when pictures were given.
    nlohmann::json report{{"versionNumber", outcome.published.versionNumber},
                          {"metadataVersionNumber", outcome.published.metadataVersionNumber},
                          {"archive", outcome.archiveEntries}};
    out_ << report.dump() << "\n";
    return 0;
}

// Builds one gift from the flags, stores it and prints it as a single JSON line. Amounts that were
// left out are 0, and unlocks that were left out are false.
int ServerCommands::grant(const ServerSettings& settings, const std::vector<std::string>& rest) {
    const CommandFlags flags(rest, {"--device", "--coins", "--notes"},
                             {"--unlock-video-songs", "--unlock-bonus-songs", "--unlock-star-songs",
                              "--unlock-all-songs", "--unlock-song-player"});
    const auto device = flags.value("--device");
    // Checked before storage is opened, so a bad id leaves nothing behind.
    if (!device || !isDeviceId(*device)) {
        throw SettingsError("grant needs --device with the player's seven-digit id");
    }
    Gift gift;
    gift.deviceId = *device;
    gift.coins = flags.count("--coins");
    gift.notes = flags.count("--notes");
    gift.unlockVideoSongs = flags.has("--unlock-video-songs");
    gift.unlockBonusSongs = flags.has("--unlock-bonus-songs");
    gift.unlockStarSongs = flags.has("--unlock-star-songs");
    gift.unlockAllSongs = flags.has("--unlock-all-songs");
    gift.unlockSongPlayer = flags.has("--unlock-song-player");
    const auto storage = openStorage(settings, 1);
    // The line printed below comes from the gift that storage returns, not from the one built out
    // of the flags.
    const Gift stored = storage->grant(gift);
    nlohmann::json line = giftJson(stored);
    line["device"] = stored.deviceId;
    out_ << line.dump() << "\n";
    return 0;
}

int ServerCommands::gifts(const ServerSettings& settings, const std::vector<std::string>& rest) {
    // With both lists empty, any further argument throws. That check is the only use of the
    // object.
    const CommandFlags flags(rest, {}, {});
    const auto storage = openStorage(settings, 1);
    // One JSON object to a line, so the output can be read line by line. With no gifts nothing is
    // printed and the code is still 0.
    for (const Gift& gift : storage->gifts()) {
        nlohmann::json line = giftJson(gift);
        line["device"] = gift.deviceId;
        out_ << line.dump() << "\n";
    }
    return 0;
}

} // namespace keyrush::server
