// The signed update manifest: which version is offered for this platform,
// where its archive lies and the archive's signature.
//
//   {"version": "26.11.2623", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://…/velmora.tar.gz",
//                                   "signature": "<minisign signature text, or it in Base64>"}}}
//
// The manifest itself is signed too: its minisign signature lies beside it,
// at the manifest's address with ".minisig" appended.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vl {

inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct UpdateManifest {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;
};

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view text);

// Whether a is a later version than b: dot-separated parts compared as
// numbers, a part that is not a number and a missing part counting as 0.
bool version_is_newer(std::string_view a, std::string_view b);

}  // namespace vl
