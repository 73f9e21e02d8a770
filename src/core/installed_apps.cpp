#include "core/installed_apps.hpp"

#include <algorithm>
#include <map>

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kUnknownApp = "Unknown App";

bool has_blank(const InstalledApp& app) { return trim(app.path).find(' ') != std::string_view::npos; }

// Whether `candidate` takes the place of `held`, an entry for the same program.
bool replaces(const InstalledApp& candidate, const InstalledApp& held) {
    if (has_blank(held)) return false;
    if (has_blank(candidate)) return true;
    return candidate.publisher == kMenuPublisher;
}

}  // namespace

OrderedJson installed_app_json(const InstalledApp& app) {
    OrderedJson out;
    out["name"] = app.name;
    out["path"] = app.path;
    out["icon"] = app.icon ? OrderedJson(*app.icon) : OrderedJson(nullptr);
    out["publisher"] = app.publisher ? OrderedJson(*app.publisher) : OrderedJson(nullptr);
    return out;
}

std::string executable_part(std::string_view path_text) {
    if (!path_text.starts_with('"')) return std::string(trim(path_text));
    std::string_view rest = path_text.substr(1);
    return std::string(trim(rest.substr(0, rest.find('"'))));
}

std::vector<InstalledApp> dedupe_and_sort_apps(std::vector<InstalledApp> entries) {
    std::vector<InstalledApp> taken;
    std::map<std::string, std::size_t> index_of_key;
    for (auto& entry : entries) {
        std::string key = to_lower(executable_part(entry.path));
        auto [found, is_new] = index_of_key.try_emplace(key, taken.size());
        if (is_new) {
            taken.push_back(std::move(entry));
        } else if (replaces(entry, taken[found->second])) {
            taken[found->second] = std::move(entry);
        }
    }
    std::vector<std::pair<std::string, InstalledApp>> keyed;
    for (auto& app : taken) keyed.emplace_back(to_lower(app.name), std::move(app));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<InstalledApp> sorted;
    for (auto& [key, app] : keyed) sorted.push_back(std::move(app));
    return sorted;
}

InstalledApp installed_app(const MenuEntry& entry) {
    return InstalledApp{entry.name.empty() ? std::string(kUnknownApp) : entry.name, entry.path, entry.icon,
                        std::string(kMenuPublisher)};
}

std::vector<InstalledApp> installed_apps(const std::vector<MenuEntry>& entries) {
    std::vector<InstalledApp> apps;
    apps.reserve(entries.size());
    for (const auto& entry : entries) apps.push_back(installed_app(entry));
    return dedupe_and_sort_apps(std::move(apps));
}

std::vector<InstalledApp> list_installed_apps(AppMenuPort& menu) { return installed_apps(menu.entries()); }

}  // namespace vl
