#include "core/server_config.hpp"

#include <fmt/format.h>

#include "core/config_files.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

constexpr StagedWriteTexts kServerConfigWriteTexts{"Failed staging server config", "Failed committing server config"};
constexpr std::string_view kFieldNames[] = {"wsPort", "webEnabled", "webPort"};

std::expected<std::uint16_t, std::string> port_from(const Json& value, std::string_view field) {
    bool in_range = false;
    if (value.is_number_unsigned()) {
        in_range = value.get<std::uint64_t>() <= kMaxServerPort;
    } else if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        in_range = number >= 0 && number <= kMaxServerPort;
    }
    if (!in_range) return std::unexpected(fmt::format("{} is not an integer in 0..65535", field));
    return static_cast<std::uint16_t>(value.get<std::uint64_t>());
}

std::expected<ServerConfig, std::string> record_from(const Json& ws_port, const Json& web_enabled,
                                                     const Json& web_port) {
    auto ws = port_from(ws_port, "wsPort");
    if (!ws) return std::unexpected(ws.error());
    if (!web_enabled.is_boolean()) return std::unexpected(std::string("webEnabled is not a boolean"));
    auto web = port_from(web_port, "webPort");
    if (!web) return std::unexpected(web.error());
    return ServerConfig{*ws, web_enabled.get<bool>(), *web};
}

std::expected<ServerConfig, std::string> record_from_object(const Json& object) {
    for (std::string_view field : kFieldNames) {
        if (!object.contains(field)) return std::unexpected(fmt::format("missing key \"{}\"", field));
    }
    return record_from(object.at("wsPort"), object.at("webEnabled"), object.at("webPort"));
}

std::expected<ServerConfig, std::string> record_from_array(const Json& array) {
    if (array.size() != 3) return std::unexpected(fmt::format("expected 3 elements, found {}", array.size()));
    return record_from(array[0], array[1], array[2]);
}

ServerConfig stored_or_defaults(std::string_view text) {
    auto parsed = parse_server_config(text);
    if (!parsed || validate_server_config(*parsed)) return ServerConfig{};
    return *parsed;
}

}  // namespace

std::optional<std::string> validate_port(std::string_view field, std::uint16_t port) {
    if (port >= kMinServerPort) return std::nullopt;
    return fmt::format("{} must be in range {}..={}", field, kMinServerPort, kMaxServerPort);
}

std::optional<std::string> validate_server_config(const ServerConfig& config) {
    if (auto error = validate_port("wsPort", config.wsPort)) return error;
    if (auto error = validate_port("webPort", config.webPort)) return error;
    if (config.webEnabled && config.wsPort == config.webPort) {
        return std::string("wsPort and webPort must be different when webEnabled is true");
    }
    return std::nullopt;
}

std::expected<ServerConfig, std::string> server_config_from_json(const Json& value) {
    if (value.is_object()) return record_from_object(value);
    if (value.is_array()) return record_from_array(value);
    return std::unexpected(std::string("expected an object or an array"));
}

std::expected<ServerConfig, std::string> parse_server_config(std::string_view text) {
    auto parsed = parse_strict(text);
    if (!parsed) return std::unexpected(parsed.error());
    return server_config_from_json(*parsed);
}

OrderedJson server_config_json(const ServerConfig& config) {
    OrderedJson record = OrderedJson::object();
    record["wsPort"] = config.wsPort;
    record["webEnabled"] = config.webEnabled;
    record["webPort"] = config.webPort;
    return record;
}

std::expected<ServerConfig, std::string> ServerConfigStore::load_server_config(const ConfigDir& config_dir) {
    auto dir = resolve_config_dir(config_dir);
    if (!dir) return std::unexpected(dir.error());
    auto text = read_file(*dir / kServerConfigFileName);
    if (text) return stored_or_defaults(*text);
    if (is_missing_file(text.error())) {
        // The defaults are returned whether or not they could be written.
        (void)write_server_config(*dir, ServerConfig{});
    }
    return ServerConfig{};
}

std::optional<std::string> ServerConfigStore::write_server_config(const std::filesystem::path& dir,
                                                                  const ServerConfig& config) {
    if (auto invalid = validate_server_config(config)) return invalid;
    if (auto error = create_config_dir(dir)) return error;
    std::lock_guard hold(write_lock_);
    return write_staged(dir / kServerConfigStagingFileName, dir / kServerConfigFileName,
                        dump_pretty(server_config_json(config)), kServerConfigWriteTexts);
}

std::expected<ServerConfig, std::string> ServerConfigStore::get_server_config(const ConfigDir& config_dir) {
    return load_server_config(config_dir);
}

std::optional<std::string> ServerConfigStore::save_server_config(const ConfigDir& config_dir,
                                                                 const ServerConfig& config) {
    auto dir = resolve_config_dir(config_dir);
    if (!dir) return dir.error();
    return write_server_config(*dir, config);
}

}  // namespace vl
