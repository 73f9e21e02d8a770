#include "clip/file_names.hpp"

#include <array>
#include <utility>

#include "clip/clip_limits.hpp"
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

// The longest start of `text` of at most `bytes` bytes that ends on a
// character boundary (`text` is valid UTF-8).
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

// Within kUploadNameMaxBytes: the stem is cut and the extension kept, unless
// the extension is so long that the whole name is cut instead.
std::string fit_name_bytes(std::string_view name) {
    if (name.size() <= kUploadNameMaxBytes) return std::string(name);
    auto [stem, extension] = stem_and_extension(name);
    if (!extension || extension->size() + 1 > kKeptExtensionMaxBytes) {
        return std::string(trim_end(utf8_prefix(name, kUploadNameMaxBytes)));
    }
    std::string_view kept = trim_end(utf8_prefix(stem, kUploadNameMaxBytes - extension->size() - 1));
    return std::string(kept) + "." + std::string(*extension);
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
    return fit_name_bytes(trimmed);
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
