// server.json: the WebSocket server's port and two stored settings of a web
// client listener. Read strictly (a file that is not exactly a valid record
// gives the defaults and is left alone), written in field order through a
// staging file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/prefs.hpp"
#include "util/json.hpp"

namespace vl {

inline constexpr std::string_view kServerConfigFileName = "server.json";
inline constexpr std::string_view kServerConfigStagingFileName = "server.json.tmp";
inline constexpr std::uint16_t kMinServerPort = 1024;
inline constexpr std::uint16_t kMaxServerPort = 65535;

struct ServerConfig {
    std::uint16_t wsPort = 8089;
    bool webEnabled = false;
    std::uint16_t webPort = 8090;

    bool operator==(const ServerConfig&) const = default;
};

// "<field> must be in range 1024..=65535" for a port below 1024.
std::optional<std::string> validate_port(std::string_view field, std::uint16_t port);

// The first of: wsPort's range, webPort's range, equal ports with the web client on.
std::optional<std::string> validate_server_config(const ServerConfig& config);

// The record from an object with the three keys (others ignored) or the array
// [wsPort, webEnabled, webPort]; ports are integers in 0..65535. Not validated.
std::expected<ServerConfig, std::string> server_config_from_json(const Json& value);

// server_config_from_json over a JSON text that has no duplicate keys.
std::expected<ServerConfig, std::string> parse_server_config(std::string_view text);

// The record in field order, for files and replies.
OrderedJson server_config_json(const ServerConfig& config);

// Reads and writes of server.json. One lock per store serialises writes, so
// that the defaults written by a first load never interleave with a save.
class ServerConfigStore {
public:
    // The stored record, or the defaults when the file is missing (then also
    // written), unreadable or invalid (then left as it is). The only error is
    // "Failed to resolve AppConfig: …".
    std::expected<ServerConfig, std::string> load_server_config(const ConfigDir& config_dir);

    // Validates, creates the folder and replaces server.json. Errors: the
    // validation texts, "Failed creating directory: …", "Failed staging server
    // config: …", "Failed committing server config: …".
    std::optional<std::string> write_server_config(const std::filesystem::path& dir, const ServerConfig& config);

    // The IPC commands' bodies.
    std::expected<ServerConfig, std::string> get_server_config(const ConfigDir& config_dir);
    std::optional<std::string> save_server_config(const ConfigDir& config_dir, const ServerConfig& config);

private:
    std::mutex write_lock_;
};

}  // namespace vl
