// The one owner of layout.json. Every change is a read-modify-write under one
// lock; every reader asks here. The owner keeps the normalised document it
// read or wrote last together with the file's bytes and identity (device,
// inode, size, modification and change time) and reads the file again only
// when that identity changes, so a hand edit shows at the next read while an
// unchanged file is not opened at all. A file changed moments before its
// identity was taken is read again until it has been seen to hold still (the
// change time has a coarse clock), and its bytes are compared with the kept
// ones, so an edit of the same size within the same clock tick is not missed
// either; bytes found equal are not parsed again. A save keeps the document it
// wrote as the current one. Readers never wait for a save: the lock of the
// changes is held across the durable write, the kept view only under a short
// lock of its own. Blocking; safe from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs.hpp"
#include "util/file_io.hpp"
#include "util/json.hpp"

namespace vl {

// layout.json as it was at one moment.
struct LayoutView {
    // The normalised layout, or why the file could not be read as one.
    std::expected<Json, std::string> loaded;
    // What readers that must always get a layout use: the loaded layout, or
    // the plain default (legacy form, not normalised) on an error.
    const Json& usable() const { return loaded ? *loaded : fallback_; }
    // The file's document as parsed, not normalised (the live feeds read it
    // so); null when there is no file or it is not JSON.
    const Json* document() const {
        if (document_is_layout_) return &*loaded;
        return document_ ? &*document_ : nullptr;
    }
    // The file holds the normalised layout as it stands (kept once, then).
    bool document_is_layout() const { return document_is_layout_; }

    LayoutView(std::expected<Json, std::string> layout, std::optional<Json> document);
    // A file whose document is its normalised layout.
    explicit LayoutView(Json normalised);

private:
    std::optional<Json> document_;
    bool document_is_layout_ = false;
    Json fallback_;
};
using LayoutSnapshot = std::shared_ptr<const LayoutView>;

// A save that went through: the owner's view of the file now.
struct LayoutCommit {
    LayoutSnapshot snapshot;
    // The document as written (the snapshot's own, not normalised).
    const Json& written() const { return *snapshot->document(); }
    // What was written is the normalised layout as it stands, so that
    // whatever is made from the one serves for the other.
    bool written_normalised() const { return snapshot->document_is_layout(); }
};

// How long after a file's change time its bytes are not trusted to hold
// still: longer than the coarse clock tick that stamps file times.
inline constexpr std::int64_t kLayoutSettleNs = 50'000'000;

class LayoutOwner {
public:
    // Given the file as it is, the document to save (the owner normalises
    // it), nothing to leave the file alone, or an error that stops the change.
    using Change = std::function<std::expected<std::optional<Json>, std::string>(const LayoutView& current)>;
    using Saved = std::expected<std::optional<LayoutCommit>, std::string>;

    // One save of several written together: a change of the layout as the
    // saves before it left it, or, without a change, `received` written as
    // it stands (neither checked nor normalised).
    struct Save {
        Change change;
        Json received;
    };

    LayoutOwner() = default;
    LayoutOwner(const LayoutOwner&) = delete;
    LayoutOwner& operator=(const LayoutOwner&) = delete;

    // The layout as the file holds it now: the kept view when the file is
    // unchanged, else read, parsed and normalised again. A missing file gives
    // the normalised default and writes nothing. Never waits for a save.
    LayoutSnapshot current(const ConfigDir& config_dir);

    // The kept view when current() would hand it out without reading: the
    // file is as it was when last read and had held still by then. Costs one
    // stat and never waits (not even for a save): null when the file must be
    // read again; then ask current() from a thread that may block.
    LayoutSnapshot kept_if_current(const ConfigDir& config_dir);

    // Read, change, normalise and save under the owner's lock. Errors: the
    // change's own, or the save's (see save_layout).
    Saved update(const ConfigDir& config_dir, const Change& change);

    // Writes the document as received (neither checked nor normalised).
    // Errors: "Failed to resolve AppConfig: …", "Failed creating directory: …",
    // "Failed staging layout file: …", "Failed committing layout file: …".
    std::expected<LayoutCommit, std::string> replace(const ConfigDir& config_dir, const Json& layout);
    std::optional<std::string> save_layout(const ConfigDir& config_dir, const Json& layout);

    // The saves in their order, each on the layout the one before left, made
    // durable by one write of what the last of them leaves: each save gets
    // what it would have got alone, except that a failed write fails every
    // save that changed the layout, and every save after the first of them
    // that found nothing to change (the file keeps what it held; refusals
    // keep their own errors).
    // `planned` is given the results as they stand before the write (work
    // on them may go on meanwhile).
    using Planned = std::function<void(const std::vector<Saved>&)>;
    std::vector<Saved> save_in_order(const ConfigDir& config_dir, std::vector<Save> saves,
                                     const Planned& planned = {});

    // Writes a copy to `target` through its staging file; creates no folder
    // and does not touch layout.json. Errors: "Failed staging export: …",
    // "Failed committing export: …". Under the lock of the changes: an export
    // aimed at layout.json itself stages through the same layout.json.tmp as
    // a save.
    std::optional<std::string> export_layout_to_path(const std::filesystem::path& target, const Json& layout);

    // How many times layout.json has been opened for reading, and written.
    std::uint64_t file_reads() const { return file_reads_.load(); }
    std::uint64_t file_writes() const { return file_writes_.load(); }

private:
    struct Kept {
        std::filesystem::path file;
        std::optional<FileIdentity> identity;  // nullopt: there was no file
        // Shared, so that a reader compares them without holding the lock.
        std::shared_ptr<const std::string> bytes;
        std::int64_t seen_at_ns = 0;  // the wall clock just before the identity was taken
        LayoutSnapshot snapshot;

        bool settled() const { return !identity || seen_at_ns - identity->changed_ns >= kLayoutSettleNs; }
    };

    using IdentityNow = std::expected<std::optional<FileIdentity>, std::error_code>;
    // The kept view, when the file has that identity and held still since.
    LayoutSnapshot settled_view(const std::filesystem::path& file, const IdentityNow& identity);
    // Reads the file; keeps what it found unless a save kept a newer view
    // since `generation` was taken.
    LayoutSnapshot read_layout_file(const std::filesystem::path& file, std::uint64_t generation);
    std::uint64_t kept_generation();
    void keep(std::optional<Kept> kept, std::uint64_t generation);
    // Replaces the kept view; what it held goes after the lock is let go.
    void replace_kept_locked(std::optional<Kept>& kept);
    std::optional<std::string> write_locked(const ConfigDir& config_dir, const LayoutCommit& commit);

    // Held by a change from its read to its durable write.
    std::mutex change_lock_;
    // Held by a reader that goes to the file, so that a burst of readers
    // after an edit parses it once.
    std::mutex read_lock_;
    // Held only to look at or replace the kept view.
    std::mutex kept_lock_;
    std::optional<Kept> kept_;
    std::uint64_t generation_ = 0;  // counts the views kept
    std::atomic<std::uint64_t> file_reads_{0};
    std::atomic<std::uint64_t> file_writes_{0};
};

}  // namespace vl
