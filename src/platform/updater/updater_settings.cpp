#include "platform/updater/updater_settings.hpp"

#include <cstdlib>
#include <tuple>

namespace vl {
namespace {

#ifdef VELMORA_UPDATER_TEST_MODE
std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

bool test_hooks_on() {
    const char* hooks = std::getenv("VELMORA_TEST_HOOKS");
    return hooks != nullptr && std::string_view(hooks) == "1";
}

std::expected<void, std::string> take_url(const char* name, std::string& into, bool plain_http_allowed) {
    auto value = env_text(name);
    if (!value) return {};
    if (!is_loopback_url(*value, "https") && !(plain_http_allowed && is_loopback_url(*value, "http")))
        return std::unexpected(std::string(name) + " must be a loopback address");
    into = *value;
    return {};
}

std::expected<void, std::string> apply_test_overrides(UpdaterSources& s) {
    if (!test_hooks_on()) return {};
    if (auto key = env_text("VELMORA_TEST_UPDATER_PUBKEY")) s.pubkey = *key;
    for (auto [name, into, http] : {std::tuple{"VELMORA_TEST_UPDATER_ENDPOINT", &s.endpoint, false},
                                    std::tuple{"VELMORA_TEST_UPDATER_LATEST", &s.latest_manifest, false},
                                    std::tuple{"VELMORA_TEST_UPDATER_PAGE", &s.download_page, true}}) {
        if (auto ok = take_url(name, *into, http); !ok) return ok;
    }
    s.ca_file = env_text("VELMORA_TEST_UPDATER_CA");
    return {};
}
#endif

}  // namespace

bool is_loopback_url(std::string_view url, std::string_view scheme) {
    std::string prefix = std::string(scheme) + "://";
    if (!url.starts_with(prefix)) return false;
    url.remove_prefix(prefix.size());
    // No user part: "127.0.0.1:1@example.com" names example.com.
    if (url.substr(0, url.find('/')).find('@') != std::string_view::npos) return false;
    for (std::string_view host : {"127.0.0.1", "localhost"}) {
        if (!url.starts_with(host)) continue;
        std::string_view rest = url.substr(host.size());
        if (rest.empty() || rest[0] == '/' || rest[0] == ':') return true;
    }
    return false;
}

std::expected<UpdaterSources, std::string> updater_sources(std::string_view endpoint, std::string_view pubkey) {
    if (endpoint.empty()) return std::unexpected("no update endpoint is configured");
    UpdaterSources s{std::string(endpoint), std::string(pubkey), std::string(kLatestManifestUrl),
                     std::string(kDownloadPageUrl), std::nullopt};
#ifdef VELMORA_UPDATER_TEST_MODE
    if (auto ok = apply_test_overrides(s); !ok) return std::unexpected(ok.error());
#endif
    return s;
}

}  // namespace vl
