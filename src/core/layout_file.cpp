#include "core/layout_file.hpp"

#include <utility>

#include "core/config_files.hpp"
#include "core/layout_document.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

std::expected<std::optional<std::string>, std::string> read_layout_text(const ConfigDir& config_dir) {
    if (!config_dir) return std::unexpected(config_dir.error());
    auto text = read_file(*config_dir / kLayoutFileName);
    if (!text && is_missing_file(text.error())) return std::nullopt;
    if (!text) return std::unexpected(io_error_text(text.error()));
    return std::move(*text);
}

Json layout_or_default(std::expected<Json, std::string> loaded) {
    return loaded ? std::move(*loaded) : default_layout();
}

}  // namespace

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

Json load_layout_or_default(const ConfigDir& config_dir) { return layout_or_default(load_layout(config_dir)); }

std::string layout_file_text(const Json& layout) { return dump_pretty(layout); }

std::filesystem::path export_staging_path(const std::filesystem::path& target) {
    std::filesystem::path staging = target;
    // std::filesystem already treats a leading dot as part of the stem.
    staging.replace_extension("json.tmp");
    return staging;
}

}  // namespace vl
