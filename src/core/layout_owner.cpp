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

std::int64_t wall_clock_ns() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

LayoutSnapshot snapshot_of(std::expected<Json, std::string> layout, std::optional<Json> document = std::nullopt) {
    return std::make_shared<const LayoutView>(std::move(layout), std::move(document));
}

LayoutSnapshot snapshot_of_normalised(Json normalised) {
    return std::make_shared<const LayoutView>(std::move(normalised));
}

// What a file's bytes hold: the document, and the layout normalised from it.
LayoutSnapshot snapshot_of_text(const std::string& bytes) {
    auto parsed = parse_lenient(bytes);
    if (!parsed) return snapshot_of(std::unexpected(parsed.error()));
    auto normalised = normalize_layout(*parsed);
    if (normalised && *normalised == *parsed) return snapshot_of_normalised(std::move(*normalised));
    return snapshot_of(std::move(normalised), std::move(*parsed));
}

// A change of the layout as the saves before it left it, normalised.
LayoutOwner::Saved changed_layout(const LayoutView& current, const LayoutOwner::Change& change) {
    auto changed = change(current);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) return std::nullopt;
    auto normalised = normalize_layout(std::move(**changed));
    if (!normalised) return std::unexpected(normalised.error());
    return LayoutCommit{snapshot_of_normalised(std::move(*normalised))};
}

// A document to be written as received; the view normalises it.
LayoutCommit received_layout(Json received) {
    auto normalised = normalize_layout(received);
    if (normalised && *normalised == received) return LayoutCommit{snapshot_of_normalised(std::move(received))};
    return LayoutCommit{snapshot_of(std::move(normalised), std::move(received))};
}

}  // namespace

LayoutView::LayoutView(std::expected<Json, std::string> layout, std::optional<Json> document)
    : loaded(std::move(layout)), document_(std::move(document)) {
    if (!loaded) fallback_ = default_layout();
}

LayoutView::LayoutView(Json normalised) : loaded(std::move(normalised)), document_is_layout_(true) {}

LayoutSnapshot LayoutOwner::current(const ConfigDir& config_dir) {
    if (!config_dir) return snapshot_of(std::unexpected(config_dir.error()));
    std::filesystem::path file = *config_dir / kLayoutFileName;
    if (auto kept = settled_view(file, file_identity(file))) return kept;
    std::lock_guard reading(read_lock_);
    std::uint64_t generation = kept_generation();
    // Another reader may have read it meanwhile.
    auto identity = file_identity(file);
    if (auto kept = settled_view(file, identity)) return kept;
    if (identity && !*identity) {
        LayoutSnapshot missing = snapshot_of(layout_from_text(std::nullopt));
        keep(Kept{file, std::nullopt, nullptr, 0, missing}, generation);
        return missing;
    }
    return read_layout_file(file, generation);
}

LayoutSnapshot LayoutOwner::kept_if_current(const ConfigDir& config_dir) {
    if (!config_dir) return nullptr;
    std::filesystem::path file = *config_dir / kLayoutFileName;
    return settled_view(file, file_identity(file));
}

LayoutSnapshot LayoutOwner::settled_view(const std::filesystem::path& file, const IdentityNow& identity) {
    std::lock_guard hold(kept_lock_);
    bool same_file = kept_ && kept_->file == file && identity && *identity == kept_->identity;
    return same_file && kept_->settled() ? kept_->snapshot : nullptr;
}

LayoutSnapshot LayoutOwner::read_layout_file(const std::filesystem::path& file, std::uint64_t generation) {
    LayoutSnapshot kept_view;
    std::shared_ptr<const std::string> kept_bytes;
    {
        std::lock_guard hold(kept_lock_);
        if (kept_ && kept_->file == file && kept_->identity) {
            kept_view = kept_->snapshot;
            kept_bytes = kept_->bytes;
        }
    }
    std::int64_t seen_at = wall_clock_ns();
    ++file_reads_;
    auto read = read_file_identified(file);
    if (!read) {
        keep(std::nullopt, generation);
        if (is_missing_file(read.error())) return snapshot_of(layout_from_text(std::nullopt));
        return snapshot_of(std::unexpected(io_error_text(read.error())));
    }
    // Compared outside the lock: a press looking at the kept view does not
    // wait for the compare of a large file. A save kept since is not
    // overwritten (the generation tells).
    bool same_bytes = kept_bytes && *kept_bytes == read->bytes;
    LayoutSnapshot snapshot = same_bytes ? kept_view : snapshot_of_text(read->bytes);
    auto bytes = same_bytes ? std::move(kept_bytes) : std::make_shared<const std::string>(std::move(read->bytes));
    keep(Kept{file, read->identity, std::move(bytes), seen_at, snapshot}, generation);
    return snapshot;
}

std::uint64_t LayoutOwner::kept_generation() {
    std::lock_guard hold(kept_lock_);
    return generation_;
}

void LayoutOwner::keep(std::optional<Kept> kept, std::uint64_t generation) {
    std::lock_guard hold(kept_lock_);
    if (generation != generation_) return;
    replace_kept_locked(kept);
}

void LayoutOwner::replace_kept_locked(std::optional<Kept>& kept) {
    // The old view (perhaps a large document) is let go by the caller's
    // `kept`, once the lock is, not here under it.
    std::swap(kept_, kept);
    ++generation_;
}

LayoutOwner::Saved LayoutOwner::update(const ConfigDir& config_dir, const Change& change) {
    std::vector<Save> one;
    one.push_back(Save{change, {}});
    return std::move(save_in_order(config_dir, std::move(one)).front());
}

std::expected<LayoutCommit, std::string> LayoutOwner::replace(const ConfigDir& config_dir, const Json& layout) {
    std::vector<Save> one;
    one.push_back(Save{{}, layout});
    auto saved = std::move(save_in_order(config_dir, std::move(one)).front());
    if (!saved) return std::unexpected(saved.error());
    return std::move(**saved);
}

std::optional<std::string> LayoutOwner::save_layout(const ConfigDir& config_dir, const Json& layout) {
    auto saved = replace(config_dir, layout);
    if (!saved) return saved.error();
    return std::nullopt;
}

std::vector<LayoutOwner::Saved> LayoutOwner::save_in_order(const ConfigDir& config_dir, std::vector<Save> saves,
                                                           const Planned& planned) {
    std::lock_guard hold(change_lock_);
    std::vector<Saved> results;
    results.reserve(saves.size());
    LayoutSnapshot now;
    std::optional<std::size_t> first;  // the first save that changed the layout
    std::optional<std::size_t> last;   // and the last
    for (Save& save : saves) {
        // The file as it is is needed only by a change.
        if (save.change && !now) now = current(config_dir);
        results.push_back(save.change ? changed_layout(*now, save.change) : received_layout(std::move(save.received)));
        if (results.back() && *results.back()) {
            last = results.size() - 1;
            if (!first) first = last;
            now = (*results.back())->snapshot;
        }
    }
    if (!last) return results;
    if (planned) planned(results);
    if (auto error = write_locked(config_dir, **results[*last])) {
        // A save after the first change that found nothing to change found
        // it on a layout that is not written: it fails too. A refusal stands.
        for (std::size_t i = *first; i < results.size(); ++i) {
            if (results[i]) results[i] = std::unexpected(*error);
        }
    }
    return results;
}

std::optional<std::string> LayoutOwner::write_locked(const ConfigDir& config_dir, const LayoutCommit& commit) {
    auto dir = resolve_config_dir(config_dir);
    if (!dir) return dir.error();
    if (auto error = create_config_dir(*dir)) return error;
    auto text = std::make_shared<const std::string>(layout_file_text(commit.written()));
    std::filesystem::path file = *dir / kLayoutFileName;
    ++file_writes_;
    // Kept as soon as the rename has put it in place, so that a reader
    // meanwhile finds what it would read. Another writer may have replaced
    // the file since the rename; the identity is then that writer's, and the
    // bytes (compared while the change time is recent) tell the two apart at
    // the next read.
    auto committed = [&] {
        std::int64_t seen_at = wall_clock_ns();
        auto identity = file_identity(file);
        std::optional<Kept> kept;
        if (identity && *identity) {
            kept = Kept{file, *identity, text, seen_at, commit.snapshot};
        }
        std::lock_guard keeping(kept_lock_);
        replace_kept_locked(kept);
    };
    return write_staged(*dir / kLayoutStagingFileName, file, *text, kLayoutWriteTexts, committed);
}

std::optional<std::string> LayoutOwner::export_layout_to_path(const std::filesystem::path& target,
                                                              const Json& layout) {
    std::lock_guard hold(change_lock_);
    return write_staged(export_staging_path(target), target, layout_file_text(layout), kExportWriteTexts);
}

}  // namespace vl
