#include "actions/sound_file.hpp"

#include <algorithm>

#include "util/unicode.hpp"
#include "util/ascii.hpp"

namespace vl {
namespace {

// The final component as the path rules see it: empty and "." components
// do not count; nothing when the path ends in "..".
std::string_view final_component(std::string_view path) {
    while (!path.empty()) {
        std::size_t slash = path.rfind('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!last.empty() && last != ".") return last == ".." ? std::string_view{} : last;
        if (slash == std::string_view::npos) break;
        path = path.substr(0, slash);
    }
    return {};
}


}  // namespace

bool is_supported_sound_extension(std::string_view extension) {
    return std::find(SUPPORTED_SOUND_EXTENSIONS.begin(), SUPPORTED_SOUND_EXTENSIONS.end(), extension) !=
           SUPPORTED_SOUND_EXTENSIONS.end();
}

std::string lower_path_extension(std::string_view path) {
    std::string_view name = final_component(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string_view extension = name.substr(dot + 1);
    if (valid_utf8(extension) != extension) return {};
    return ascii_lower(extension);
}

std::string clean_sound_path(std::string_view app_path) {
    std::string_view path = trim(app_path);
    while (path.starts_with('"')) path.remove_prefix(1);
    while (path.ends_with('"')) path.remove_suffix(1);
    return std::string(path);
}

}  // namespace vl
