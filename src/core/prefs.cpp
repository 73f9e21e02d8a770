#include "core/prefs.hpp"

#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {
constexpr std::string_view kSaveFailed = "natv.prefsSaveFailed";
}

Json load_prefs(const ConfigDir& config_dir) {
    if (!config_dir) return Json::object();
    auto text = read_file(*config_dir / kPrefsFileName);
    if (!text) return Json::object();
    auto parsed = parse_lenient(*text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

std::optional<std::string> save_pref(const ConfigDir& config_dir, std::string_view key, const Json& value) {
    if (!config_dir) return key_with_app_error(kSaveFailed, config_dir.error());
    if (auto made = make_directories(*config_dir); !made) return key_with_io_error(kSaveFailed, made.error());
    Json prefs = load_prefs(config_dir);
    prefs[std::string(key)] = value;
    // Staged and renamed over the file, so that a reader, or the next start
    // after a kill, finds the old file or the new one and never an empty one.
    auto staging = *config_dir / kPrefsStagingFileName;
    if (auto written = write_file_synced(staging, dump_compact(prefs)); !written) {
        return key_with_io_error(kSaveFailed, written.error());
    }
    if (auto renamed = rename_file_synced(staging, *config_dir / kPrefsFileName); !renamed) {
        return key_with_io_error(kSaveFailed, renamed.error());
    }
    return std::nullopt;
}

bool pref_bool(const Json& prefs, std::string_view key, bool fallback) {
    auto it = prefs.find(key);
    if (it == prefs.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

}  // namespace vl
