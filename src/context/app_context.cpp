#include "context/app_context.hpp"

#include <charconv>
#include <cstdlib>

#include "context/window_icon.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

// The release signing key of the updater (public; the private half is kept
// outside the repository).
constexpr std::string_view kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEZFNkIwMEVENUQ4MkM4NkYKUldSdnlJSmQ3UUJyL2lnVmZFTXJwQytlVVBPSDc2aXQ2Vzl5cU9aRGFKMm1UUG9UVmRKNlM0NUYK";
constexpr std::string_view kUpdateEndpoint = "https://velmora.orvane.app/downloads/update.json";

[[noreturn]] void fatal_context_error(std::string what) {
    log_line("error", "app", "invalid built-in configuration: " + what);
    std::_Exit(1);
}

bool parse_decimal_part(std::string_view part, std::uint64_t& out) {
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    return ec == std::errc{} && end == part.data() + part.size();
}

bool looks_like_loopback_url(std::string_view url) {
    constexpr std::string_view prefix = "http://localhost:";
    if (!url.starts_with(prefix)) return false;
    std::uint64_t port = 0;
    return parse_decimal_part(url.substr(prefix.size()), port) && port <= 65535;
}

WindowSettings main_window_settings() {
    WindowSettings w;
    w.label = std::string(kMainWindowLabel);
    w.url = "index.html";
    w.title = "Velmora Companion";
    w.width = 1280;
    w.height = 768;
    w.min_width = 1172;
    w.min_height = 626;
    w.visible_at_creation = false;
    return w;
}

}  // namespace

bool parse_semantic_version(std::string_view text, SemanticVersion& out) {
    std::uint64_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return false;
        if (!parse_decimal_part(text.substr(0, dot), parts[i])) return false;
        text = last ? std::string_view{} : text.substr(dot + 1);
    }
    out = {parts[0], parts[1], parts[2]};
    return true;
}

PagePolicy page_policy() {
    using Completion = PagePolicy::Completion;
    return {{
        {"default-src", "'self' 'unsafe-inline'"},
        {"connect-src", "'self' ws: wss: http: https: ipc:", Completion::ipc_origin},
        {"img-src", "'self' data: asset:", Completion::asset_origin},
        {"style-src", "'self' 'unsafe-inline'"},
        {"script-src", "'self'", Completion::script_hashes},
    }};
}

std::string content_security_policy(std::string_view ipc_origin, std::string_view asset_origin,
                                    const std::vector<std::string>& script_hashes) {
    return page_policy().text(ipc_origin, asset_origin, script_hashes);
}

AppContext generate_app_context() {
    AppContext ctx;
    ctx.product_name = std::string(kProductName);
    ctx.version = std::string(kAppVersion);
    if (!parse_semantic_version(ctx.version, ctx.semantic_version)) fatal_context_error("version " + ctx.version);
    ctx.identifier = std::string(kAppIdentifier);
    ctx.description = "Velmora Companion Server";
    ctx.default_window_icon = default_window_icon();
    ctx.window = main_window_settings();
    ctx.updater.endpoints = {std::string(kUpdateEndpoint)};
    ctx.updater.pubkey = std::string(kUpdaterPubkey);
    ctx.dev.frontend_dist = "../dist";
    ctx.dev.dev_url = "http://localhost:1420";
    if (!looks_like_loopback_url(ctx.dev.dev_url)) fatal_context_error("development URL " + ctx.dev.dev_url);
    ctx.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
    ctx.permissions = main_window_permissions();
    return ctx;
}

}  // namespace vl
