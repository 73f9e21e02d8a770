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
    if (auto written = write_file_in_place(*config_dir / kPrefsFileName, dump_compact(prefs)); !written) {
        return key_with_io_error(kSaveFailed, written.error());
    }
    return std::nullopt;
}

bool pref_bool(const Json& prefs, std::string_view key, bool fallback) {
    auto it = prefs.find(key);
    if (it == prefs.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

}  // namespace vl
