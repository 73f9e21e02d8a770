// The updater service: the signed manifest checked against the built-in key,
// the archive downloaded and checked the same way, and its files installed
// into the program's folder. Calls block; run them off the event loop.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/updater/archive_install.hpp"
#include "platform/updater/update_manifest.hpp"
#include "platform/updater/updater_settings.hpp"
#include "util/json.hpp"

namespace vl {

// What a download reports as it goes: "Started" {contentLength}, "Progress"
// {chunkLength}, "Finished".
using DownloadProgress = std::function<void(Json event)>;

struct OfferedUpdate {
    std::uint32_t rid = 0;
    std::string current_version;
    UpdateManifest manifest;
};

class Updater {
public:
    Updater(UpdaterSources sources, std::string current_version, std::filesystem::path program);

    // The newer version that the signed manifest offers, or nullopt when
    // this one is the newest.
    std::expected<std::optional<OfferedUpdate>, std::string> check();
    // Downloads the offer's archive and checks its signature and contents.
    std::expected<void, std::string> download(std::uint32_t rid, const DownloadProgress& progress);
    // Installs a downloaded offer beside the running program.
    std::expected<void, std::string> install(std::uint32_t rid);
    // The "version" of the plain version manifest (unsigned: only a version to show).
    std::expected<std::string, std::string> latest_version();
    const std::string& download_page() const { return sources_.download_page; }

private:
    std::expected<std::string, std::string> fetch(const std::string& url, std::size_t max_bytes) const;
    std::expected<UpdateManifest, std::string> signed_manifest() const;

    UpdaterSources sources_;
    std::string current_version_;
    std::filesystem::path program_;
    std::mutex lock_;
    std::uint32_t next_rid_ = 1;
    std::map<std::uint32_t, UpdateManifest> offers_;
    std::map<std::uint32_t, std::vector<ArchiveFile>> downloaded_;
};

// A check's answer for the dashboard: {rid, currentVersion, version, date, body}.
Json offered_update_json(const OfferedUpdate& update);

}  // namespace vl
