// layout.json in the configuration folder, and copies of the layout exported
// to a file the user chose. Files are pretty-printed with sorted keys and
// replaced through a staging file; no copy is kept in memory, every reader
// loads the file again.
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
