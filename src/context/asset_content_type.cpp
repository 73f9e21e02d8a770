#include "context/asset_content_type.hpp"

#include <array>
#include <utility>

namespace vl {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"css", "text/css"},
    {"png", "image/png"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"svg", "image/svg+xml"},
    {"json", "application/json"},
}};

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// The text after the last dot of the last path segment; empty when there is none.
std::string_view extension_of(std::string_view key) {
    std::string_view name = key.substr(key.rfind('/') + 1);
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

std::string_view asset_content_type(std::string_view key) {
    std::string_view extension = extension_of(key);
    for (const auto& [ext, type] : kTypes) {
        if (ascii_iequal(extension, ext)) return type;
    }
    return "application/octet-stream";
}

}  // namespace vl
