#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/server_config.hpp"
#include "core/server_info.hpp"
#include "platform/sim/sim_network.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDefaultsText = "{\n  \"wsPort\": 8089,\n  \"webEnabled\": false,\n  \"webPort\": 8090\n}";

class ServerConfigFile : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path dir = tmp.path() / "com.orvane.velmora.app";
    fs::path file = dir / "server.json";
    fs::path staging = dir / "server.json.tmp";
    ServerConfigStore store;

    void put(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string contents(const fs::path& path) { return read_file(path).value_or("<missing>"); }
};

TEST(ServerConfigValidation, TextsInOrder) {
    struct Case {
        ServerConfig config;
        std::optional<std::string> error;
    } cases[] = {
        {{8089, false, 8090}, std::nullopt},
        {{1024, true, 65535}, std::nullopt},
        {{9000, false, 9000}, std::nullopt},
        {{9000, true, 9000}, "wsPort and webPort must be different when webEnabled is true"},
        {{80, false, 8090}, "wsPort must be in range 1024..=65535"},
        {{1023, true, 1023}, "wsPort must be in range 1024..=65535"},
        {{8089, false, 1023}, "webPort must be in range 1024..=65535"},
        {{8089, true, 0}, "webPort must be in range 1024..=65535"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validate_server_config(c.config), c.error) << c.config.wsPort << " " << c.config.webPort;
    }
    EXPECT_EQ(validate_port("wsPort", 1023), "wsPort must be in range 1024..=65535");
    EXPECT_EQ(validate_port("anything", 0), "anything must be in range 1024..=65535");
    EXPECT_EQ(validate_port("wsPort", 1024), std::nullopt);
}

TEST(ServerConfigReader, StrictForm) {
    struct Case {
        const char* text;
        std::optional<ServerConfig> config;  // nullopt: unreadable
    } cases[] = {
        {R"({"wsPort": 9000, "webEnabled": true, "webPort": 9001})", ServerConfig{9000, true, 9001}},
        {R"({"webPort": 9001, "extra": {"a": 1}, "webEnabled": false, "wsPort": 80})", ServerConfig{80, false, 9001}},
        {R"([9000, false, 9001])", ServerConfig{9000, false, 9001}},
        {R"({"wsPort": 0, "webEnabled": false, "webPort": 65535})", ServerConfig{0, false, 65535}},
        {R"({"webEnabled": false, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": 8089, "webEnabled": false})", std::nullopt},
        {R"({"wsPort": 8089, "wsPort": 8089, "webEnabled": false, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": 8089, "webEnabled": false, "webPort": 8090, "x": 1, "x": 2})", std::nullopt},
        {R"({"wsPort": 65536, "webEnabled": false, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": -1, "webEnabled": false, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": 8089.0, "webEnabled": false, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": "8089", "webEnabled": false, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": 8089, "webEnabled": 0, "webPort": 8090})", std::nullopt},
        {R"({"wsPort": 8089, "webEnabled": null, "webPort": 8090})", std::nullopt},
        {R"([9000, false])", std::nullopt},
        {R"([9000, false, 9001, 1])", std::nullopt},
        {R"([9000, "false", 9001])", std::nullopt},
        {R"("8089")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"({"wsPort": 8089, "webEnabled": false, "webPort": 8090} x)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = parse_server_config(c.text);
        if (c.config) {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
            EXPECT_EQ(*parsed, *c.config) << c.text;
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
    // The same reader takes the IPC argument, built in code with signed integers.
    EXPECT_EQ(server_config_from_json(Json{{"wsPort", 9000}, {"webEnabled", false}, {"webPort", 9001}}),
              (ServerConfig{9000, false, 9001}));
    EXPECT_FALSE(server_config_from_json(Json{{"wsPort", -5}, {"webEnabled", false}, {"webPort", 9001}}));
}

TEST_F(ServerConfigFile, FirstLoadWritesTheDefaults) {
    auto config = store.get_server_config(ConfigDir(dir));
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, ServerConfig{});
    EXPECT_EQ(contents(file), kDefaultsText);
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(ServerConfigFile, UnusableFilesGiveTheDefaultsAndStayUntouched) {
    for (std::string stored : {R"({"wsPort": 80, "webEnabled": false, "webPort": 8090})",
                               R"({"wsPort": 9000, "webEnabled": true, "webPort": 9000})", "not json",
                               R"({"wsPort": 9000, "wsPort": 9001, "webEnabled": false, "webPort": 8090})",
                               "{\"wsPort\": 9000, \"webEnabled\": false, \"webPort\": 8090, \"n\": \"\xff\"}"}) {
        put(file, stored);
        auto config = store.load_server_config(ConfigDir(dir));
        ASSERT_TRUE(config) << stored;
        EXPECT_EQ(*config, ServerConfig{}) << stored;
        EXPECT_EQ(contents(file), stored);
    }
    // Unreadable for another reason than absence: no write either.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(store.load_server_config(ConfigDir(dir)), ServerConfig{});
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(staging));

    EXPECT_EQ(store.load_server_config(ConfigDir(std::unexpected(std::string("no home")))),
              std::unexpected(std::string("Failed to resolve AppConfig: no home")));
}

TEST_F(ServerConfigFile, ExtraKeysAreReadAndDroppedOnSave) {
    put(file, R"({"extra": true, "webPort": 9001, "webEnabled": true, "wsPort": 9000})");
    EXPECT_EQ(store.load_server_config(ConfigDir(dir)), (ServerConfig{9000, true, 9001}));
    ASSERT_EQ(store.save_server_config(ConfigDir(dir), ServerConfig{9000, true, 9001}), std::nullopt);
    EXPECT_EQ(contents(file), "{\n  \"wsPort\": 9000,\n  \"webEnabled\": true,\n  \"webPort\": 9001\n}");
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(ServerConfigFile, SaveErrorsLeaveTheFileWhole) {
    put(file, kDefaultsText);
    struct Case {
        ServerConfig config;
        const char* error;
    } invalid[] = {
        {{9000, true, 9000}, "wsPort and webPort must be different when webEnabled is true"},
        {{8089, false, 1023}, "webPort must be in range 1024..=65535"},
        {{1000, false, 8090}, "wsPort must be in range 1024..=65535"},
    };
    for (const auto& c : invalid) EXPECT_EQ(store.save_server_config(ConfigDir(dir), c.config), c.error);
    EXPECT_EQ(store.save_server_config(ConfigDir(dir), ServerConfig{9000, false, 9000}), std::nullopt);
    EXPECT_EQ(contents(file), "{\n  \"wsPort\": 9000,\n  \"webEnabled\": false,\n  \"webPort\": 9000\n}");

    EXPECT_EQ(store.save_server_config(ConfigDir(std::unexpected(std::string("no home"))), ServerConfig{}),
              "Failed to resolve AppConfig: no home");
    put(tmp.path() / "blocker", "x");
    EXPECT_EQ(store.write_server_config(tmp.path() / "blocker" / "app", ServerConfig{}),
              "Failed creating directory: Not a directory (os error 20)");

    std::string before = contents(file);
    fs::create_symlink(tmp.path() / "victim", staging);
    EXPECT_EQ(store.write_server_config(dir, ServerConfig{}),
              "Failed staging server config: Too many levels of symbolic links (os error 40)");
    EXPECT_FALSE(fs::exists(tmp.path() / "victim"));
    EXPECT_EQ(contents(file), before);
    fs::remove(staging);

    fs::remove(file);
    put(file / "keep", "old");
    EXPECT_EQ(store.write_server_config(dir, ServerConfig{}),
              "Failed committing server config: Is a directory (os error 21)");
    EXPECT_EQ(contents(file / "keep"), "old");
    EXPECT_EQ(contents(staging), kDefaultsText);
}

TEST_F(ServerConfigFile, ServerInfoInFieldOrder) {
    ASSERT_EQ(store.save_server_config(ConfigDir(dir), ServerConfig{9000, true, 9001}), std::nullopt);
    SimNetworkInfo network;
    NetworkAdapter wifi;
    wifi.name = "wlp2s0";
    wifi.up = wifi.running = true;
    wifi.ipv4 = {*parse_ipv4("192.168.1.20")};
    network.set_adapters({wifi});

    auto listening = get_server_info(store, ConfigDir(dir), network,
                                     [] { return WsListenerState{9000, true, std::nullopt}; });
    ASSERT_TRUE(listening);
    EXPECT_EQ(dump_compact(server_info_json(*listening)),
              R"({"ip":"192.168.1.20","port":9000,"configuredWsPort":9000,"runningWsPort":9000,"webEnabled":true,)"
              R"("webPort":9001,"wsReady":true,"wsBindError":null,"webReady":false,"webBindError":null})");

    network.set_adapters({});
    auto failed = get_server_info(store, ConfigDir(dir), network, [] {
        return WsListenerState{std::nullopt, false, ListenerBindError{9000, "Address in use (os error 98)"}};
    });
    ASSERT_TRUE(failed);
    EXPECT_EQ(dump_compact(server_info_json(*failed)),
              R"({"ip":null,"port":9000,"configuredWsPort":9000,"runningWsPort":null,"webEnabled":true,)"
              R"j("webPort":9001,"wsReady":false,"wsBindError":{"port":9000,"error":"Address in use (os error 98)"},)j"
              R"("webReady":false,"webBindError":null})");

    EXPECT_EQ(get_server_info(store, ConfigDir(std::unexpected(std::string("no home"))), network,
                              [] { return WsListenerState{}; })
                  .error(),
              "Failed to resolve AppConfig: no home");
}

}  // namespace
}  // namespace vl
