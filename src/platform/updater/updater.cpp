#include "platform/updater/updater.hpp"

#include "platform/updater/https_fetch.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/work_bounds.hpp"

namespace vl {
namespace {

constexpr std::size_t kMaxManifestBytes = 256 * 1024;
constexpr std::size_t kMaxArchiveBytes = 256 * 1024 * 1024;
constexpr std::string_view kManifestSignatureSuffix = ".minisig";

}  // namespace

Updater::Updater(UpdaterSources sources, std::string current_version, std::filesystem::path program)
    : sources_(std::move(sources)), current_version_(std::move(current_version)), program_(std::move(program)) {}

std::expected<std::string, std::string> Updater::fetch(const std::string& url, std::size_t max_bytes) const {
    FetchOptions options;
    options.max_bytes = max_bytes;
    options.total_limit = kManifestFetchLimit;
    options.ca_file = sources_.ca_file;
    return https_get(url, options);
}

std::expected<UpdateManifest, std::string> Updater::signed_manifest() const {
    auto key = parse_minisign_key(sources_.pubkey);
    if (!key) return std::unexpected("update key: " + key.error());
    auto text = fetch(sources_.endpoint, kMaxManifestBytes);
    if (!text) return std::unexpected(text.error());
    auto signature = fetch(sources_.endpoint + std::string(kManifestSignatureSuffix), kMaxManifestBytes);
    if (!signature) return std::unexpected("manifest signature: " + signature.error());
    if (auto ok = verify_minisign_text(*key, *signature, *text); !ok) return std::unexpected("manifest: " + ok.error());
    return parse_update_manifest(*text);
}

std::expected<std::optional<OfferedUpdate>, std::string> Updater::check() {
    auto manifest = signed_manifest();
    if (!manifest) return std::unexpected(manifest.error());
    if (!version_is_newer(manifest->version, current_version_)) return std::optional<OfferedUpdate>();
    std::lock_guard guard(lock_);
    OfferedUpdate offer{next_rid_++, current_version_, std::move(*manifest)};
    offers_[offer.rid] = offer.manifest;
    return std::optional<OfferedUpdate>(std::move(offer));
}

std::expected<void, std::string> Updater::download(std::uint32_t rid, const DownloadProgress& progress) {
    UpdateManifest manifest;
    {
        std::lock_guard guard(lock_);
        auto it = offers_.find(rid);
        if (it == offers_.end()) return std::unexpected("no update with this handle; check again");
        manifest = it->second;
    }
    auto key = parse_minisign_key(sources_.pubkey);
    if (!key) return std::unexpected("update key: " + key.error());
    FetchOptions options;
    options.max_bytes = kMaxArchiveBytes;
    options.stall_bytes_per_second = kArchiveStallBytesPerSecond;
    options.stall_limit = kArchiveStallLimit;
    options.ca_file = sources_.ca_file;
    options.on_start = [&](std::uint64_t length) {
        Json data = Json::object();
        if (length > 0) data["contentLength"] = length;
        progress(Json{{"event", "Started"}, {"data", data}});
    };
    options.on_chunk = [&](std::size_t n) { progress(Json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
    auto archive = https_get(manifest.url, options);
    if (!archive) return std::unexpected(archive.error());
    progress(Json{{"event", "Finished"}});
    if (auto ok = verify_minisign_text(*key, manifest.signature, *archive); !ok)
        return std::unexpected("archive: " + ok.error());
    auto files = read_update_archive(*archive);
    if (!files) return std::unexpected(files.error());
    std::lock_guard guard(lock_);
    downloaded_[rid] = std::move(*files);
    return {};
}

std::expected<void, std::string> Updater::install(std::uint32_t rid) {
    std::vector<ArchiveFile> files;
    {
        std::lock_guard guard(lock_);
        auto it = downloaded_.find(rid);
        if (it == downloaded_.end()) return std::unexpected("this update has not been downloaded");
        files = std::move(it->second);
        downloaded_.erase(it);
    }
    if (program_.empty()) return std::unexpected("the program's own path is unknown");
    return install_update_files(program_.parent_path(), files, program_.filename().string());
}

std::expected<std::string, std::string> Updater::latest_version() {
    auto text = fetch(sources_.latest_manifest, kMaxManifestBytes);
    if (!text) return std::unexpected(text.error());
    Json doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::unexpected("the version manifest is not a JSON object");
    auto it = doc.find("version");
    if (it == doc.end() || !it->is_string()) return std::unexpected("the version manifest names no version");
    return it->get<std::string>();
}

Json offered_update_json(const OfferedUpdate& update) {
    return Json{{"rid", update.rid},
                {"currentVersion", update.current_version},
                {"version", update.manifest.version},
                {"date", update.manifest.pub_date.empty() ? Json(nullptr) : Json(update.manifest.pub_date)},
                {"body", update.manifest.notes}};
}

}  // namespace vl
