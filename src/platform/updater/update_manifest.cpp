#include "platform/updater/update_manifest.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "util/json.hpp"

namespace vl {
namespace {

// A text member, or the error that names what was wrong: missing (null counts
// as missing) or not a text. util's text_member reads both alike as nothing.
std::expected<std::string, std::string> manifest_text(const Json& object, const char* name, bool required) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        if (required) return std::unexpected(std::string("the manifest has no \"") + name + "\"");
        return std::string();
    }
    if (!it->is_string()) return std::unexpected(std::string("the manifest's \"") + name + "\" is not a text");
    return it->get<std::string>();
}

std::vector<std::uint64_t> version_parts(std::string_view v) {
    std::vector<std::uint64_t> parts;
    while (true) {
        auto dot = v.find('.');
        std::string_view part = v.substr(0, dot);
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        parts.push_back(ec == std::errc{} && end == part.data() + part.size() ? n : 0);
        if (dot == std::string_view::npos) break;
        v.remove_prefix(dot + 1);
    }
    return parts;
}

}  // namespace

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view text) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::unexpected("the manifest is not a JSON object");
    UpdateManifest m;
    auto version = manifest_text(doc, "version", true);
    if (!version) return std::unexpected(version.error());
    m.version = version->starts_with('v') ? version->substr(1) : *version;
    if (m.version.empty()) return std::unexpected("the manifest's version is empty");
    auto notes = manifest_text(doc, "notes", false);
    auto date = manifest_text(doc, "pub_date", false);
    if (!notes) return std::unexpected(notes.error());
    if (!date) return std::unexpected(date.error());
    m.notes = *notes;
    m.pub_date = *date;
    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object()) return std::unexpected("the manifest has no \"platforms\"");
    auto entry = platforms->find(std::string(kUpdatePlatform));
    if (entry == platforms->end() || !entry->is_object())
        return std::unexpected("the manifest offers nothing for " + std::string(kUpdatePlatform));
    auto url = manifest_text(*entry, "url", true);
    auto signature = manifest_text(*entry, "signature", true);
    if (!url) return std::unexpected(url.error());
    if (!signature) return std::unexpected(signature.error());
    if (!url->starts_with("https://")) return std::unexpected("the archive's address is not an https address");
    m.url = *url;
    m.signature = *signature;
    return m;
}

bool version_is_newer(std::string_view a, std::string_view b) {
    auto pa = version_parts(a);
    auto pb = version_parts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        std::uint64_t x = i < pa.size() ? pa[i] : 0;
        std::uint64_t y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace vl
