#include "actions/app_action.hpp"

#include <cerrno>
#include <filesystem>

#include "util/exec_words.hpp"
#include "util/unicode.hpp"
#include "util/ascii.hpp"

namespace vl {
namespace {

constexpr std::string_view kExe = ".exe";
constexpr std::string_view kOpener = "xdg-open";
constexpr std::string_view kOpenQuote = "Application path has a quote that is not closed";


// The end of the first ".exe", compared without regard to case.
std::optional<std::size_t> end_of_exe(std::string_view path) {
    for (std::size_t at = 0; at + kExe.size() <= path.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; same && i < kExe.size(); ++i) same = ascii_lower(path[at + i]) == kExe[i];
        if (same) return at + kExe.size();
    }
    return std::nullopt;
}

// The offset of the first white-space code point, or the text's size.
std::size_t first_white_space(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        if (is_white_space(next_code_point(text, next))) return offset;
        offset = next;
    }
    return text.size();
}

std::vector<std::string> split_at_white_space(std::string_view text) {
    std::vector<std::string> words;
    for (text = trim(text); !text.empty(); text = trim_start(text)) {
        std::size_t end = first_white_space(text);
        words.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

AppLaunch launch_of(std::string_view program, std::string_view rest) {
    return AppLaunch{std::string(program), split_at_white_space(rest)};
}

// The form the application list gives: the program in double quotes, then
// its arguments, all read by the quoting rules of a desktop entry's command.
std::expected<AppLaunch, std::string> split_quoted_app_path(std::string_view path) {
    auto words = split_exec_words(path, PercentSigns::literal);
    if (!words) return std::unexpected(std::string(kOpenQuote));
    AppLaunch launch{std::string(trim(words->front())), {}};
    launch.args.assign(std::make_move_iterator(words->begin() + 1), std::make_move_iterator(words->end()));
    return launch;
}

bool path_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

ActionResult spawn_failure(const SpawnError& error) {
    return std::unexpected("Failed to spawn App process: " + error.text);
}

// What the desktop does with a double click: opens a document with its
// application, a folder in the file manager.
ActionResult open_with_desktop(ProcessesPort& processes, const std::string& program) {
    auto opened = processes.spawn_detached(ProcessCommand{std::string(kOpener), {program}, ProgramLookup::search_path});
    if (!opened) return spawn_failure(opened.error());
    return {};
}

}  // namespace

std::expected<AppLaunch, std::string> split_app_path(std::string_view path, const PathExists& exists) {
    if (path.starts_with('"')) return split_quoted_app_path(path);
    if (auto end = end_of_exe(path)) return launch_of(path.substr(0, *end), path.substr(*end));
    if (exists(std::string(path))) return launch_of(path, {});
    std::size_t end = first_white_space(path);
    return launch_of(path.substr(0, end), path.substr(end));
}

ActionResult launch_app_action(ProcessesPort& processes, std::string_view app_path) {
    std::string_view path = trim(app_path);
    if (path.empty()) return std::unexpected("Application path is empty");
    auto split = split_app_path(path, path_exists);
    if (!split) return std::unexpected(split.error());
    AppLaunch& launch = *split;
    if (!path_exists(launch.program)) return std::unexpected("Application path does not exist: " + launch.program);
    auto started = processes.spawn_detached(ProcessCommand{launch.program, launch.args, ProgramLookup::as_given});
    if (started) return {};
    if (started.error().os_code == EACCES && launch.args.empty()) return open_with_desktop(processes, launch.program);
    return spawn_failure(started.error());
}

}  // namespace vl
