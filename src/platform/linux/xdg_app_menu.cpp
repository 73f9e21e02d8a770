#include "platform/linux/xdg_app_menu.hpp"

#include <algorithm>
#include <map>
#include <system_error>

#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/xdg_applications.hpp"
#include "util/error_text.hpp"
#include "util/exec_words.hpp"
#include "util/file_io.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

struct FoundEntry {
    std::string id;
    std::filesystem::path file;
};

// The desktop-file ID: the path below the folder with "/" turned into "-".
std::string desktop_file_id(const std::filesystem::path& relative) {
    std::string id = relative.generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

// The .desktop files below a folder, in name order; unreadable parts skipped.
std::vector<FoundEntry> entries_below(const std::filesystem::path& folder) {
    std::vector<FoundEntry> found;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    for (std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (!path.filename().string().ends_with(kDesktopSuffix) || !it->is_regular_file(ec)) continue;
        found.push_back({desktop_file_id(path.lexically_relative(folder)), path});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return found;
}

std::optional<std::filesystem::path> find_on_path(std::string_view program) { return find_program(program); }

bool is_desktop_file_name(const std::filesystem::path& path) { return path.filename().string().ends_with(kDesktopSuffix); }

// The command of a desktop entry file: its Exec line as a path text.
std::expected<std::string, std::string> desktop_file_command(const std::filesystem::path& path, const ProgramFinder& find) {
    auto text = read_file(path);
    if (!text && text.error() != std::errc::no_such_file_or_directory) {
        return std::unexpected("Desktop entry error: " + io_error_text(text.error()));
    }
    auto exec = text ? DesktopEntry::parse(*text).text("Exec") : std::nullopt;
    auto command = exec ? exec_command_text(*exec, find) : std::nullopt;
    if (!command || trim(*command).empty()) return std::unexpected(std::string(kNoShortcutTarget));
    return std::string(trim(*command));
}

}  // namespace

std::string command_text(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    if (args.size() == 1) return args.front();
    std::string text = quote_exec_word(args.front(), PercentSigns::literal);
    for (std::size_t i = 1; i < args.size(); ++i) text.append(" ").append(command_word(args[i]));
    return text;
}

std::optional<std::string> exec_command_text(std::string_view exec, const ProgramFinder& find) {
    auto args = split_desktop_exec(exec);
    if (!args || args->empty() || args->front().empty()) return std::nullopt;
    if (auto program = find(args->front())) args->front() = program->string();
    return command_text(*args);
}

std::optional<MenuEntry> menu_entry_of_desktop_file(std::string_view text, const std::vector<std::string>& locale_keys,
                                                    const ProgramFinder& find) {
    DesktopEntry entry = DesktopEntry::parse(text);
    if (entry.text("Type") != "Application" || entry.flag("Hidden") || entry.flag("NoDisplay")) return std::nullopt;
    if (auto try_exec = entry.text("TryExec"); try_exec && !find(*try_exec)) return std::nullopt;
    auto exec = entry.text("Exec");
    if (!exec) return std::nullopt;
    auto path = exec_command_text(*exec, find);
    if (!path || trim(*path).empty()) return std::nullopt;
    return MenuEntry{std::string(trim(entry.localized("Name", locale_keys).value_or(""))), std::string(trim(*path)),
                     entry.text("Icon")};
}

std::vector<MenuEntry> menu_entries(const std::vector<std::filesystem::path>& folders,
                                    const std::vector<std::string>& locale_keys, const ProgramFinder& find) {
    std::vector<std::vector<FoundEntry>> listed;
    std::map<std::string, std::filesystem::path> counted_file_of_id;  // the most important folder's
    for (const auto& folder : folders) {
        listed.push_back(entries_below(folder));
        for (const auto& found : listed.back()) counted_file_of_id[found.id] = found.file;
    }
    std::vector<MenuEntry> apps;
    for (const auto& folder_entries : listed) {
        for (const auto& found : folder_entries) {
            if (counted_file_of_id[found.id] != found.file) continue;
            auto text = read_file(found.file);
            if (!text) continue;
            if (auto app = menu_entry_of_desktop_file(*text, locale_keys, find)) apps.push_back(std::move(*app));
        }
    }
    return apps;
}

std::expected<std::string, std::string> resolve_desktop_shortcut(std::string_view path_text, const ProgramFinder& find) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(path_text), ec);
    if (ec || path_text.empty()) return std::unexpected(std::string(kNoShortcutTarget));
    if (is_desktop_file_name(path)) return desktop_file_command(path, find);
    bool is_link = std::filesystem::is_symlink(path, ec);
    std::filesystem::path target = is_link ? std::filesystem::canonical(path, ec) : path;
    if (ec) return std::unexpected(std::string(kNoShortcutTarget));
    if (is_link && is_desktop_file_name(target)) return desktop_file_command(target, find);
    // A program stands for itself; anything else (a document, a folder) is no shortcut.
    if (!find(target.string())) return std::unexpected(std::string(kNoShortcutTarget));
    return target.string();
}

std::vector<MenuEntry> XdgAppMenu::entries() {
    return menu_entries(application_folders(), desktop_locale_keys(message_locale()), find_on_path);
}

std::expected<std::string, std::string> XdgAppMenu::resolve_shortcut(std::string_view path) {
    return resolve_desktop_shortcut(path, find_on_path);
}

}  // namespace vl
