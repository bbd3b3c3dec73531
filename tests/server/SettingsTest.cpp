/*
 * Checks how ServerSettings::parse combines defaults, a JSON settings file, a game configuration
 * and command-line flags, and how parseDuration reads times. Files the tests write go into a
 * TempDir, while the configuration is read from the source tree. Bad input has to raise a
 * SettingsError whose text names the culprit. No server is started.
 */
#include "app/keyrush-server/ServerSettings.hpp"
#include "platform/net/ServiceAddresses.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <fstream>

namespace keyrush::server::testing {
namespace {

// Drops the arguments that parse leaves over, so a test about those calls ServerSettings::parse
// itself.
ServerSettings parse(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    return ServerSettings::parse(args, rest);
}

TEST(ServerSettingsTest, FlagsOverrideTheSettingsFileWhichOverridesDefaults) {
    TempDir dir;
    const auto file = dir.path() / "server.json";
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before parse opens it.
    std::ofstream(file)
        << R"({"port": 9000, "bind": "0.0.0.0", "rest-key": "from-file", "application-id": "app",
                              "token-lifetime": "12h", "workers": 4})";
    std::vector<std::string> rest;
    // The port and the rest key are set in both places, so they show that flags win; the bind
    // address, application id, token lifetime and workers come from the file alone. Both spellings
    // are used, --port=9100 and --rest-key with a separate value.
    const ServerSettings settings =
        ServerSettings::parse({"grant", "--settings", file.string(), "--port=9100", "--device", "1234567",
                               "--rest-key", "from-flag"},
                              rest);
    EXPECT_EQ(settings.port, 9100);
    EXPECT_EQ(settings.bind, "0.0.0.0");
    EXPECT_EQ(settings.restKey, "from-flag");
    EXPECT_EQ(settings.applicationId, "app");
    EXPECT_EQ(settings.tokenLifetimeSeconds, 12 * 3600);
    EXPECT_EQ(settings.workers, 4);
    // Arguments that are not settings keep their order, and a value such as 1234567 stays behind
    // its flag.
    EXPECT_EQ(rest, (std::vector<std::string>{"grant", "--device", "1234567"}))
        << "the command's own flags stay";

    const ServerSettings defaults = parse({});
    EXPECT_EQ(defaults.port, 8642);
    EXPECT_EQ(defaults.bind, "127.0.0.1");
    EXPECT_EQ(defaults.tokenLifetimeSeconds, 30LL * 24 * 3600);
    EXPECT_TRUE(defaults.applicationId.empty() && defaults.restKey.empty()) << "no secret is built in";
    EXPECT_FALSE(defaults.usesPostgres());
}

TEST(ServerSettingsTest, KeysFromAConfigurationAreWhatTheGameSends) {
    const ServerSettings settings =
        parse({"--keys-from-config", std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json"});
    const auto document =
        nlohmann::json::parse(std::ifstream(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json"));
    const std::string configured = document["settings"]["backendlessApplicationId"];
    // Guards the comparison above: if the configured id already ended in the replacement
    // character, backendKey would change nothing and the test would prove little. Equal length
    // shows that a character was swapped, not added.
    EXPECT_EQ(settings.applicationId, platform::ServiceAddresses::backendKey(configured));
    EXPECT_NE(settings.applicationId, configured);
    EXPECT_EQ(settings.applicationId.size(), configured.size());
    EXPECT_EQ(settings.restKey.back(), platform::ServiceAddresses::BACKEND_KEY_REPLACEMENT);
}

TEST(ServerSettingsTest, BadSettingsAreRefusedWithTheirName) {
    TempDir dir;
    const auto unknownKey = dir.path() / "unknown.json";
    std::ofstream(unknownKey) << R"({"prot": 1})";
    const auto notJson = dir.path() / "broken.json";
    std::ofstream(notJson) << "{port: 1";
    // Each case pairs the arguments with a text the error must contain. That is mostly the flag
    // itself, but --cert alone must name the absent --key, an unknown key in a settings file is
    // named as written there, and a broken or absent file is named by its file name.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--port", "70000"}, "--port"},
        {{"--port", "80a"}, "--port"},
        {{"--workers", "0"}, "--workers"},
        {{"--token-lifetime", "soon"}, "--token-lifetime"},
        {{"--token-lifetime", "0d"}, "--token-lifetime"},
        {{"--database", "mysql://x"}, "--database"},
        {{"--cert", "c.pem"}, "--key"},
        {{"--port"}, "--port"},
        {{"--settings", unknownKey.string()}, "prot"},
        {{"--settings", notJson.string()}, "broken.json"},
        {{"--keys-from-config", (dir.path() / "none.json").string()}, "none.json"},
    };
    for (const auto& [args, named] : cases) {
        // The message is examined, so a plain EXPECT_THROW would not do. An exception of another
        // type leaves the loop and fails the test.
        try {
            (void)parse(args);
            ADD_FAILURE() << args[0] << " accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
    }
}

// Results are in seconds, so "30d" gives 2,592,000, and a number without a unit already counts as
// seconds.
TEST(ServerSettingsTest, DurationsTakeTheirUnit) {
    EXPECT_EQ(parseDuration("30d"), 30 * 86400);
    EXPECT_EQ(parseDuration("2h"), 7200);
    EXPECT_EQ(parseDuration("15m"), 900);
    EXPECT_EQ(parseDuration("90s"), 90);
    EXPECT_EQ(parseDuration("45"), 45);
}

} // namespace
} // namespace keyrush::server::testing
