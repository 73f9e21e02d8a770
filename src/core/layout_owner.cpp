#include "core/layout_owner.hpp"

#include <ctime>
#include <utility>

#include "core/config_files.hpp"
#include "core/layout_document.hpp"
#include "core/layout_file.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

constexpr StagedWriteTexts kLayoutWriteTexts{"Failed staging layout file", "Failed committing layout file"};
constexpr StagedWriteTexts kExportWriteTexts{"Failed staging export", "Failed committing export"};

// Whether `file` is `dir`'s layout.json as current() names it, by their
// texts: building and comparing paths costs more than the stat beside it.
bool is_layout_file_of(const std::filesystem::path& file, const std::filesystem::path& dir) {
    const std::string& name = file.native();
    const std::string& folder = dir.native();
    return name.size() == folder.size() + 1 + kLayoutFileName.size() && name.starts_with(folder) &&
           name[folder.size()] == '/' && name.ends_with(kLayoutFileName);
}

std::int64_t wall_clock_ns() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

LayoutSnapshot snapshot_of(std::expected<Json, std::string> layout, std::optional<Json> document = std::nullopt) {
    return std::make_shared<const LayoutView>(std::move(layout), std::move(document));
}

// What a file's bytes hold: the document, and the layout normalised from it.
LayoutSnapshot snapshot_of_text(const std::string& bytes) {
    auto parsed = parse_lenient(bytes);
    if (!parsed) return snapshot_of(std::unexpected(parsed.error()));
    auto normalised = normalize_layout(*parsed);
    return snapshot_of(std::move(normalised), std::move(*parsed));
}

}  // namespace

LayoutView::LayoutView(std::expected<Json, std::string> layout, std::optional<Json> document)
    : loaded(std::move(layout)), document(std::move(document)) {
    if (!loaded) fallback_ = default_layout();
}

LayoutSnapshot LayoutOwner::current(const ConfigDir& config_dir) {
    std::lock_guard hold(lock_);
    return current_locked(config_dir);
}

LayoutSnapshot LayoutOwner::current_locked(const ConfigDir& config_dir) {
    if (!config_dir) return snapshot_of(std::unexpected(config_dir.error()));
    std::filesystem::path file = *config_dir / kLayoutFileName;
    auto identity = file_identity(file);
    if (kept_ && kept_->file == file && kept_unchanged(identity)) return kept_->snapshot;
    if (identity && !*identity) {
        kept_ = Kept{file, std::nullopt, {}, 0, snapshot_of(layout_from_text(std::nullopt))};
        return kept_->snapshot;
    }
    return read_locked(file);
}

LayoutSnapshot LayoutOwner::kept_if_current(const ConfigDir& config_dir) {
    std::unique_lock hold(lock_, std::try_to_lock);
    if (!hold.owns_lock() || !config_dir || !kept_ || !is_layout_file_of(kept_->file, *config_dir)) return nullptr;
    return kept_unchanged(file_identity(kept_->file)) ? kept_->snapshot : nullptr;
}

bool LayoutOwner::kept_unchanged(const std::expected<std::optional<FileIdentity>, std::error_code>& identity) const {
    return identity && *identity == kept_->identity && kept_->settled();
}

LayoutSnapshot LayoutOwner::read_locked(const std::filesystem::path& file) {
    std::int64_t seen_at = wall_clock_ns();
    ++file_reads_;
    auto read = read_file_identified(file);
    if (!read) {
        kept_.reset();
        if (is_missing_file(read.error())) return snapshot_of(layout_from_text(std::nullopt));
        return snapshot_of(std::unexpected(io_error_text(read.error())));
    }
    Sha256Digest digest = sha256(read->bytes);
    LayoutSnapshot snapshot = kept_ && kept_->file == file && kept_->identity && kept_->digest == digest
                                  ? kept_->snapshot
                                  : snapshot_of_text(read->bytes);
    kept_ = Kept{file, read->identity, digest, seen_at, snapshot};
    return snapshot;
}

std::expected<std::optional<LayoutCommit>, std::string> LayoutOwner::update(const ConfigDir& config_dir,
                                                                            const Change& change) {
    std::lock_guard hold(lock_);
    LayoutSnapshot now = current_locked(config_dir);
    auto changed = change(*now);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) return std::nullopt;
    auto normalised = normalize_layout(std::move(**changed));
    if (!normalised) return std::unexpected(normalised.error());
    Json written = *normalised;
    return commit_locked(config_dir, std::move(written), std::move(normalised));
}

std::expected<LayoutCommit, std::string> LayoutOwner::replace(const ConfigDir& config_dir, const Json& layout) {
    std::lock_guard hold(lock_);
    return commit_locked(config_dir, layout, normalize_layout(layout));
}

std::optional<std::string> LayoutOwner::save_layout(const ConfigDir& config_dir, const Json& layout) {
    auto saved = replace(config_dir, layout);
    if (!saved) return saved.error();
    return std::nullopt;
}

std::expected<LayoutCommit, std::string> LayoutOwner::commit_locked(const ConfigDir& config_dir, Json written,
                                                                    std::expected<Json, std::string> normalised) {
    auto dir = resolve_config_dir(config_dir);
    if (!dir) return std::unexpected(dir.error());
    if (auto error = create_config_dir(*dir)) return std::unexpected(*error);
    std::string text = layout_file_text(written);
    std::filesystem::path file = *dir / kLayoutFileName;
    std::int64_t written_at = wall_clock_ns();
    if (auto error = write_staged(*dir / kLayoutStagingFileName, file, text, kLayoutWriteTexts)) {
        return std::unexpected(*error);
    }
    LayoutSnapshot snapshot = snapshot_of(std::move(normalised), written);
    // Another writer may have replaced the file since the rename; the identity
    // is then that writer's, and the digest (checked while the change time is
    // recent) tells the two apart at the next read.
    auto identity = file_identity(file);
    if (identity && *identity) {
        kept_ = Kept{file, *identity, sha256(text), written_at, snapshot};
    } else {
        kept_.reset();
    }
    return LayoutCommit{std::move(written), std::move(snapshot)};
}

std::optional<std::string> LayoutOwner::export_layout_to_path(const std::filesystem::path& target,
                                                              const Json& layout) {
    std::lock_guard hold(lock_);
    return write_staged(export_staging_path(target), target, layout_file_text(layout), kExportWriteTexts);
}

}  // namespace vl
