// Repair of the login entry: whenever start at login is on, the entry must
// start exactly this program file, its path quoted, with "--hidden", so that
// an autostarted companion comes up hidden in the tray.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

struct App;

inline constexpr std::string_view kHiddenArgSuffix = " --hidden";

// The quoted program path followed by " --hidden". The path is quoted by
// the entry's own rules, so that no character of it adds an argument.
std::string desired_autostart_command(const std::filesystem::path& program);

// What to write over `current`, or nothing when it is right as it stands. An
// empty `program` means the program file is unknown: then only an unquoted
// command is quoted, keeping a trailing " --hidden".
std::optional<std::string> repaired_autostart_command(std::string_view current, const std::filesystem::path& program);

// Reads the entry through the autostart port and rewrites it when needed.
// No entry, or one that is not text: nothing happens. A failed write is
// logged ("quote autostart entry failed: …").
void ensure_autostart_hidden_arg(App& app);

}  // namespace vl
