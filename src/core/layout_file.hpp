// Reading layout.json of the configuration folder, and the file form of the
// layout. Files are pretty-printed with sorted keys and replaced through a
// staging file; LayoutOwner (layout_owner.hpp) is the one reader and writer
// that the rest of the program asks.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/prefs.hpp"
#include "util/json.hpp"

namespace vl {

inline constexpr std::string_view kLayoutFileName = "layout.json";
inline constexpr std::string_view kLayoutStagingFileName = "layout.json.tmp";

// The normalised layout. A missing file gives the normalised default and
// writes nothing; an unreadable, unparsable or unnormalisable file is an
// error (and is left as it is).
std::expected<Json, std::string> load_layout(const ConfigDir& config_dir);

// The loaded layout, or on any error the plain default (legacy form, not
// normalised).
Json load_layout_or_default(const ConfigDir& config_dir);

// The normalised layout of the file's bytes (nullopt: there is no file, which
// gives the normalised default), which depends on nothing but the bytes.
std::expected<Json, std::string> layout_from_text(const std::optional<std::string>& text);

// The file form: pretty, keys sorted, no final line feed.
std::string layout_file_text(const Json& layout);

// An export's staging file: the target with its extension (after the last
// dot of the name, a leading dot not counting) replaced by "json.tmp", or
// ".json.tmp" appended when it has none.
std::filesystem::path export_staging_path(const std::filesystem::path& target);

}  // namespace vl
