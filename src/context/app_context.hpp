// The built-in application configuration: fixed at build time, built once
// per process and handed to the desktop shell before any window exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/permissions.hpp"

namespace vl {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    // A minisign public key file, Base64-encoded (152 characters).
    std::string pubkey;
};

// The two development-only build settings, kept so that they are checked.
struct DevSettings {
    std::string frontend_dist;
    std::string dev_url;
};

struct AppContext {
    std::string product_name;
    std::string version;
    SemanticVersion semantic_version;
    std::string identifier;
    std::string description;
    RgbaImage default_window_icon;
    WindowSettings window;
    UpdaterSettings updater;
    DevSettings dev;
    std::vector<std::string> bundle_icons;
    PermissionTable permissions;
};

inline constexpr std::string_view kProductName = "Velmora";
inline constexpr std::string_view kAppVersion = "26.11.2622";
inline constexpr std::string_view kAppIdentifier = "com.orvane.velmora.app";
inline constexpr std::string_view kMainWindowLabel = "main";

// Same result on every run. Values stored as text (version, development URL)
// are parsed here; a parse failure ends the process.
AppContext generate_app_context();

// Parses "MAJOR.MINOR.PATCH" with decimal parts and no leading zeros.
bool parse_semantic_version(std::string_view text, SemanticVersion& out);

// The content-security policy of the web UI: five directives, the shell's IPC
// and asset origins appended to their sources and the script hashes
// ("'sha256-…'") to script-src.
PagePolicy page_policy();
// The policy's text for these origins and hashes.
std::string content_security_policy(std::string_view ipc_origin, std::string_view asset_origin,
                                    const std::vector<std::string>& script_hashes);

}  // namespace vl
