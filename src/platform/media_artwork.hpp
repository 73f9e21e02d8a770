// Which cover pictures a media session may hand over: only a local regular
// file (a file: URL, never followed through a symbolic link) or the bytes of
// a data: URL, and either way an image of 1 to kMaxArtworkBytes bytes whose
// whole header is sound (image_header.hpp: PNG, JPEG, GIF, WebP or BMP).
// Pictures on the web are never fetched.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The bytes of a data: URL (Base64 or percent-encoded), or why not. Pure.
std::expected<std::vector<std::uint8_t>, std::string> data_url_bytes(std::string_view url);

// The picture that `art_url` names, checked as above, or why there is none.
std::expected<std::vector<std::uint8_t>, std::string> read_artwork(std::string_view art_url);

}  // namespace vl
