#include "platform/shell/headless/dashboard_http_rules.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::size_t kHashLength = 8;

bool is_hash_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The quality of one coding entry ("br;q=0.5" -> 0.5); 1 without a "q".
double quality_of(std::string_view parameters) {
    while (!parameters.empty()) {
        std::size_t end = parameters.find(';');
        std::string_view parameter = trim(parameters.substr(0, end));
        parameters = end == std::string_view::npos ? std::string_view{} : parameters.substr(end + 1);
        if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
        std::string_view value = trim(parameter.substr(2));
        double q = 0;
        auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
        if (ec != std::errc{} || at != value.data() + value.size()) return 0;
        return q;
    }
    return 1;
}

}  // namespace

bool accepts_brotli(std::string_view accept_encoding) {
    std::optional<double> brotli, any;
    while (!accept_encoding.empty()) {
        std::size_t end = accept_encoding.find(',');
        std::string_view entry = accept_encoding.substr(0, end);
        accept_encoding = end == std::string_view::npos ? std::string_view{} : accept_encoding.substr(end + 1);
        std::size_t semicolon = entry.find(';');
        std::string coding = to_lower(trim(entry.substr(0, semicolon)));
        double q = semicolon == std::string_view::npos ? 1 : quality_of(entry.substr(semicolon + 1));
        if (coding == "br") brotli = q;
        else if (coding == "*") any = q;
    }
    if (brotli) return *brotli > 0;
    return any && *any > 0;
}

bool has_content_hash(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < kHashLength + 2) return false;
    std::size_t start = dot - kHashLength;
    if (name[start - 1] != '-') return false;
    for (std::size_t i = start; i < dot; ++i) {
        if (!is_hash_char(name[i])) return false;
    }
    return true;
}

std::string_view page_cache_control(std::string_view path) {
    if (path.ends_with(".html")) return "no-store";
    if (path.starts_with("/assets/") && has_content_hash(path)) return "public, max-age=31536000, immutable";
    return "no-cache";
}

}  // namespace vl
