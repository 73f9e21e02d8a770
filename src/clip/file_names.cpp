#include "clip/file_names.hpp"

#include <array>
#include <utility>

#include "util/unicode.hpp"

namespace vl {
namespace {

bool is_refused_punctuation(char32_t c) {
    constexpr std::u32string_view kRefused = U"\"*:<>?|";
    return kRefused.find(c) != std::u32string_view::npos;
}

std::string_view last_component(std::string_view name) {
    auto cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Splits at the last dot that is not the first character: ("archive.tar", "gz").
std::pair<std::string_view, std::optional<std::string_view>> stem_and_extension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::string sanitize_upload_name(std::string_view name) {
    std::string kept;
    std::string_view last = last_component(name);
    std::size_t offset = 0;
    std::size_t count = 0;
    while (offset < last.size() && count < kUploadNameMaxChars) {
        char32_t c = next_code_point(last, offset);
        if (is_control(c) || is_refused_punctuation(c)) continue;
        kept += encode_utf8(c);
        ++count;
    }
    std::string_view trimmed = trim(kept);
    while (trimmed.starts_with('.')) trimmed.remove_prefix(1);
    if (trimmed.empty()) return "file";
    return std::string(trimmed);
}

std::optional<std::string> unique_file_name(std::string_view name,
                                            const std::function<bool(const std::string&)>& taken) {
    std::string plain(name);
    if (!taken(plain)) return plain;
    auto [stem, extension] = stem_and_extension(name);
    for (int n = 2; n <= kLastNumberedName; ++n) {
        std::string candidate = std::string(stem) + " (" + std::to_string(n) + ")";
        if (extension) candidate += "." + std::string(*extension);
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string part_file_name(std::string_view name) { return std::string(name) + ".part"; }

std::string_view mime_for_name(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTable = {{
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"webp", "image/webp"}, {"heic", "image/heic"}, {"pdf", "application/pdf"}, {"txt", "text/plain"},
        {"md", "text/plain"}, {"log", "text/plain"}, {"json", "application/json"}, {"zip", "application/zip"},
        {"mp3", "audio/mpeg"}, {"wav", "audio/wav"}, {"m4a", "audio/mp4"}, {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
    }};
    auto extension = stem_and_extension(name).second;
    if (extension && !extension->empty()) {
        std::string lower = to_lower(*extension);
        for (auto [ext, mime] : kTable) {
            if (ext == lower) return mime;
        }
    }
    return "application/octet-stream";
}

}  // namespace vl
