#include "core/layout_file.hpp"

#include <utility>

#include "core/config_files.hpp"
#include "core/layout_document.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

constexpr StagedWriteTexts kLayoutWriteTexts{"Failed staging layout file", "Failed committing layout file"};
constexpr StagedWriteTexts kExportWriteTexts{"Failed staging export", "Failed committing export"};

}  // namespace

std::expected<std::optional<std::string>, std::string> read_layout_text(const ConfigDir& config_dir) {
    if (!config_dir) return std::unexpected(config_dir.error());
    auto text = read_file(*config_dir / kLayoutFileName);
    if (!text && is_missing_file(text.error())) return std::nullopt;
    if (!text) return std::unexpected(io_error_text(text.error()));
    return std::move(*text);
}

std::expected<Json, std::string> layout_from_text(const std::optional<std::string>& text) {
    if (!text) return normalize_layout(default_layout());
    auto parsed = parse_lenient(*text);
    if (!parsed) return std::unexpected(parsed.error());
    return normalize_layout(std::move(*parsed));
}

std::expected<Json, std::string> load_layout(const ConfigDir& config_dir) {
    auto text = read_layout_text(config_dir);
    if (!text) return std::unexpected(text.error());
    return layout_from_text(*text);
}

Json layout_or_default(std::expected<Json, std::string> loaded) {
    return loaded ? std::move(*loaded) : default_layout();
}

Json load_layout_or_default(const ConfigDir& config_dir) { return layout_or_default(load_layout(config_dir)); }

std::string layout_file_text(const Json& layout) { return dump_pretty(layout); }

std::filesystem::path export_staging_path(const std::filesystem::path& target) {
    std::filesystem::path staging = target;
    // std::filesystem already treats a leading dot as part of the stem.
    staging.replace_extension("json.tmp");
    return staging;
}

std::optional<std::string> LayoutStore::save_layout(const ConfigDir& config_dir, const Json& layout) {
    auto dir = resolve_config_dir(config_dir);
    if (!dir) return dir.error();
    if (auto error = create_config_dir(*dir)) return error;
    std::lock_guard hold(save_lock_);
    return write_staged(*dir / kLayoutStagingFileName, *dir / kLayoutFileName, layout_file_text(layout),
                        kLayoutWriteTexts);
}

std::optional<std::string> LayoutStore::save_layout_config(const ConfigDir& config_dir, const Json& layout) {
    return save_layout(config_dir, layout);
}

std::optional<std::string> LayoutStore::export_layout_to_path(const std::filesystem::path& target,
                                                              const Json& layout) {
    // Shares the save lock: an export aimed at layout.json itself stages
    // through the same layout.json.tmp as a save.
    std::lock_guard hold(save_lock_);
    return write_staged(export_staging_path(target), target, layout_file_text(layout), kExportWriteTexts);
}

}  // namespace vl
