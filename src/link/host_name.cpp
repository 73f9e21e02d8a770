#include "link/host_name.hpp"

#include "platform/host_name.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kLocalSuffix = ".local";

bool is_valid_utf8(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t start = offset;
        char32_t code_point = next_code_point(text, offset);
        // A decoded U+FFFD that was not written as one marks a malformed sequence.
        if (code_point == 0xFFFD && text.substr(start, offset - start) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

}  // namespace

std::string strip_local_suffixes(std::string_view name) {
    while (name.ends_with(kLocalSuffix)) name.remove_suffix(kLocalSuffix.size());
    return std::string(name);
}

std::string read_pc_host_name() {
    std::optional<std::string> name = system_host_name();
    if (!name || !is_valid_utf8(*name)) return {};
    return strip_local_suffixes(*name);
}

}  // namespace vl
