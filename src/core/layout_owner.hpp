// The one owner of layout.json. Every change is a read-modify-write under one
// lock; every reader asks here. The owner keeps the normalised document it
// read last together with the file's identity (device, inode, size,
// modification and change time) and reads the file again only when that
// identity changes, so a hand edit shows at the next read while an unchanged
// file is not opened at all. A file changed moments before it was read is
// read again until it has been seen to hold still (the change time has a
// coarse clock), and its bytes are compared by digest, so an edit of the same
// size within the same clock tick is not missed either. Blocking; safe from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/prefs.hpp"
#include "util/file_io.hpp"
#include "util/json.hpp"
#include "util/sha256.hpp"

namespace vl {

// layout.json as it was at one moment.
struct LayoutView {
    // The normalised layout, or why the file could not be read as one.
    std::expected<Json, std::string> loaded;
    // What readers that must always get a layout use: the loaded layout, or
    // the plain default (legacy form, not normalised) on an error.
    const Json& usable() const { return loaded ? *loaded : fallback_; }
    // The file's document as parsed, not normalised (the live feeds read it
    // so); none when there is no file or it is not JSON.
    std::optional<Json> document;

    LayoutView(std::expected<Json, std::string> layout, std::optional<Json> document);

private:
    Json fallback_;
};
using LayoutSnapshot = std::shared_ptr<const LayoutView>;

// A save that went through: the document as written, and the owner's view of
// the file now (the written document normalised).
struct LayoutCommit {
    Json written;
    LayoutSnapshot snapshot;
};

// How long after a file's change time its bytes are not trusted to hold
// still: longer than the coarse clock tick that stamps file times.
inline constexpr std::int64_t kLayoutSettleNs = 50'000'000;

class LayoutOwner {
public:
    // Given the file as it is, the document to save (the owner normalises
    // it), nothing to leave the file alone, or an error that stops the change.
    using Change = std::function<std::expected<std::optional<Json>, std::string>(const LayoutView& current)>;

    LayoutOwner() = default;
    LayoutOwner(const LayoutOwner&) = delete;
    LayoutOwner& operator=(const LayoutOwner&) = delete;

    // The layout as the file holds it now: the kept view when the file is
    // unchanged, else read, parsed and normalised again. A missing file gives
    // the normalised default and writes nothing.
    LayoutSnapshot current(const ConfigDir& config_dir);

    // The kept view when current() would hand it out without reading: the
    // file is as it was when last read and had held still by then. Costs one
    // stat and never waits: null when the file must be read again, or when
    // the owner is busy (a save holds it through its flushes); then ask
    // current() from a thread that may block.
    LayoutSnapshot kept_if_current(const ConfigDir& config_dir);

    // Read, change, normalise and save under the owner's lock. Errors: the
    // change's own, or the save's (see save_layout).
    std::expected<std::optional<LayoutCommit>, std::string> update(const ConfigDir& config_dir,
                                                                   const Change& change);

    // Writes the document as received (neither checked nor normalised).
    // Errors: "Failed to resolve AppConfig: …", "Failed creating directory: …",
    // "Failed staging layout file: …", "Failed committing layout file: …".
    std::expected<LayoutCommit, std::string> replace(const ConfigDir& config_dir, const Json& layout);
    std::optional<std::string> save_layout(const ConfigDir& config_dir, const Json& layout);

    // Writes a copy to `target` through its staging file; creates no folder
    // and does not touch layout.json. Errors: "Failed staging export: …",
    // "Failed committing export: …". Under the same lock: an export aimed at
    // layout.json itself stages through the same layout.json.tmp as a save.
    std::optional<std::string> export_layout_to_path(const std::filesystem::path& target, const Json& layout);

    // How many times layout.json has been opened for reading.
    std::uint64_t file_reads() const { return file_reads_.load(); }

private:
    struct Kept {
        std::filesystem::path file;
        std::optional<FileIdentity> identity;  // nullopt: there was no file
        Sha256Digest digest{};
        std::int64_t seen_at_ns = 0;  // the wall clock just before the bytes were taken
        LayoutSnapshot snapshot;

        bool settled() const { return !identity || seen_at_ns - identity->changed_ns >= kLayoutSettleNs; }
    };

    LayoutSnapshot current_locked(const ConfigDir& config_dir);
    // The kept file has this identity and had held still when it was read.
    bool kept_unchanged(const std::expected<std::optional<FileIdentity>, std::error_code>& identity) const;
    LayoutSnapshot read_locked(const std::filesystem::path& file);
    std::expected<LayoutCommit, std::string> commit_locked(const ConfigDir& config_dir, Json written,
                                                           std::expected<Json, std::string> normalised);

    std::mutex lock_;
    std::optional<Kept> kept_;
    std::atomic<std::uint64_t> file_reads_{0};
};

}  // namespace vl
