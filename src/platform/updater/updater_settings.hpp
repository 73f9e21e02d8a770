// Where the updater looks and whom it trusts. A release build knows only its
// built-in values; a test build also accepts, when the test surface is on,
// a throwaway key, loopback addresses and the test's own certificate
// authority from the environment:
//
//   VELMORA_TEST_UPDATER_PUBKEY    minisign public key (file text or its Base64)
//   VELMORA_TEST_UPDATER_ENDPOINT  signed manifest, https on 127.0.0.1 or localhost
//   VELMORA_TEST_UPDATER_LATEST    plain version manifest, likewise
//   VELMORA_TEST_UPDATER_PAGE      download page, http or https on loopback
//   VELMORA_TEST_UPDATER_CA        certificate authority file for those servers
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

struct UpdaterSources {
    std::string endpoint;
    std::string pubkey;
    std::string latest_manifest;
    std::string download_page;
    std::optional<std::string> ca_file;
};

// The built-in plain version manifest and download page of the maker's site.
inline constexpr std::string_view kLatestManifestUrl = "https://velmora.orvane.app/downloads/latest.json";
inline constexpr std::string_view kDownloadPageUrl = "https://velmora.orvane.app/download";

// Whether `url` is an address of this machine's loopback interface with the given scheme.
bool is_loopback_url(std::string_view url, std::string_view scheme);

// The built-in sources, with the test overrides when this build and the
// environment allow them; an override that is not allowed is an error.
std::expected<UpdaterSources, std::string> updater_sources(std::string_view endpoint, std::string_view pubkey);

}  // namespace vl
