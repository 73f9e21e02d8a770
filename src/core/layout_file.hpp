// layout.json in the configuration folder, and copies of the layout exported
// to a file the user chose. Files are pretty-printed with sorted keys and
// replaced through a staging file; no copy stands in for the file, every
// reader reads it again (LayoutMemo keeps only what was made from its bytes).
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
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

// The two halves of `load_layout`, for readers that keep what they derived
// from the bytes: the file's bytes as they are now (nullopt when there is no
// file; an error when it cannot be read), and the normalised layout of them,
// which depends on nothing but the bytes.
std::expected<std::optional<std::string>, std::string> read_layout_text(const ConfigDir& config_dir);
std::expected<Json, std::string> layout_from_text(const std::optional<std::string>& text);

// The layout, or on an error the plain default, as `load_layout_or_default`.
Json layout_or_default(std::expected<Json, std::string> loaded);

// The file form: pretty, keys sorted, no final line feed.
std::string layout_file_text(const Json& layout);

// An export's staging file: the target with its extension (after the last
// dot of the name, a leading dot not counting) replaced by "json.tmp", or
// ".json.tmp" appended when it has none.
std::filesystem::path export_staging_path(const std::filesystem::path& target);

// Writes of the layout. One lock per store serialises them from serialising
// to renaming, so that two saves never share the staging file.
class LayoutStore {
public:
    // Writes the document as received (neither checked nor normalised).
    // Errors: "Failed to resolve AppConfig: …", "Failed creating directory: …",
    // "Failed staging layout file: …", "Failed committing layout file: …".
    std::optional<std::string> save_layout(const ConfigDir& config_dir, const Json& layout);

    // The first step of the layout-save command: the save, whose error is the
    // command's result. Only on success does the caller go on, in this order:
    // sync the audio relay (a failure is logged and sent to the pads as an
    // error toast, the command still succeeds), rebuild the tray menu, and
    // broadcast the same document to the pads with "sync_layout".
    std::optional<std::string> save_layout_config(const ConfigDir& config_dir, const Json& layout);

    // Writes a copy to `target` through its staging file; creates no folder
    // and does not touch layout.json. Errors: "Failed staging export: …",
    // "Failed committing export: …".
    std::optional<std::string> export_layout_to_path(const std::filesystem::path& target, const Json& layout);

private:
    std::mutex save_lock_;
};

}  // namespace vl
