#include "platform/linux/x11_clipboard_formats.hpp"

#include <cstdint>

#include "util/file_url.hpp"
#include "util/little_endian.hpp"

namespace vl {
namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~' || c == '/';
}

std::string file_uri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (unreserved(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

}  // namespace

const std::vector<std::string_view>& x11_targets_for(ClipFormat format) {
    static const std::vector<std::string_view> kFiles = {"text/uri-list", "x-special/gnome-copied-files"};
    static const std::vector<std::string_view> kText = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                                        "STRING", "TEXT"};
    static const std::vector<std::string_view> kPng = {"image/png"};
    static const std::vector<std::string_view> kBitmap = {"image/bmp"};
    switch (format) {
        case ClipFormat::files: return kFiles;
        case ClipFormat::text: return kText;
        case ClipFormat::png: return kPng;
        case ClipFormat::bitmap: break;
    }
    return kBitmap;
}

std::optional<ClipFormat> x11_format_of_target(std::string_view target) {
    for (ClipFormat format : {ClipFormat::files, ClipFormat::text, ClipFormat::png, ClipFormat::bitmap}) {
        for (std::string_view name : x11_targets_for(format)) {
            if (name == target) return format;
        }
    }
    return std::nullopt;
}

std::string uri_list_from_paths(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths) out += file_uri(path) + "\r\n";
    return out;
}

std::string gnome_copied_files_from_paths(const std::vector<std::string>& paths) {
    std::string out = "copy";
    for (const std::string& path : paths) out += "\n" + file_uri(path);
    return out;
}

std::vector<std::string> paths_from_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    while (!text.empty()) {
        auto end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.starts_with('#')) continue;
        if (auto path = file_url_path(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::string bmp_file_from_bitmap(std::string_view bitmap) {
    constexpr std::size_t kFileHeader = 14;
    std::uint32_t header_size = 0;
    for (int i = 3; i >= 0 && bitmap.size() >= 4; --i) header_size = (header_size << 8) | static_cast<std::uint8_t>(bitmap[i]);
    std::string out = "BM";
    out.reserve(kFileHeader + bitmap.size());
    put_u32(out, static_cast<std::uint32_t>(kFileHeader + bitmap.size()));
    put_u32(out, 0);  // two reserved 16-bit fields
    // Version-5 bitmaps with bit fields keep their masks inside the header.
    put_u32(out, static_cast<std::uint32_t>(kFileHeader + header_size));
    out.append(bitmap);
    return out;
}

std::optional<std::string> bitmap_from_bmp_file(std::string_view bmp) {
    if (bmp.size() < 14 || !bmp.starts_with("BM")) return std::nullopt;
    return std::string(bmp.substr(14));
}

std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace vl
