// app_prefs.json: the two user settings, kept in a compact, sorted object
// that also carries members this program does not know.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace vl {

inline constexpr std::string_view kPrefsFileName = "app_prefs.json";
inline constexpr std::string_view kPrefsStagingFileName = "app_prefs.json.tmp";
inline constexpr std::string_view kPrefRunInBackground = "runInBackground";
inline constexpr std::string_view kPrefAudioNormalize = "audioNormalize";

// The configuration folder, or the shell's text of why it cannot be resolved.
using ConfigDir = std::expected<std::filesystem::path, std::string>;

// The file's members; an empty object for every failure (no folder, no file,
// unreadable, not JSON, not an object).
Json load_prefs(const ConfigDir& config_dir);

// Sets one member and replaces the file through a staging file. Errors are
// "natv.prefsSaveFailed|<detail>".
std::optional<std::string> save_pref(const ConfigDir& config_dir, std::string_view key, const Json& value);

// A boolean member, or the fallback when it is absent or not a boolean.
bool pref_bool(const Json& prefs, std::string_view key, bool fallback);

}  // namespace vl
