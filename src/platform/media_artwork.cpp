#include "platform/media_artwork.hpp"

#include "platform/image_header.hpp"
#include "platform/media.hpp"
#include "util/base64.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"
#include "util/file_url.hpp"

namespace vl {
namespace {

constexpr std::string_view kTooLarge = "the picture is larger than 409600 bytes";

std::expected<std::vector<std::uint8_t>, std::string> checked_picture(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) return std::unexpected("the picture is empty");
    if (bytes.size() > kMaxArtworkBytes) return std::unexpected(std::string(kTooLarge));
    if (!image_size(bytes)) return std::unexpected("not an image");
    return bytes;
}

std::expected<std::vector<std::uint8_t>, std::string> read_local_picture(const std::string& path) {
    auto bytes = read_file_no_follow(path, kMaxArtworkBytes);
    if (!bytes && bytes.error() == std::errc::file_too_large) return std::unexpected(std::string(kTooLarge));
    if (!bytes) return std::unexpected(path + ": " + os_error_text(bytes.error().value()));
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> data_url_bytes(std::string_view url) {
    constexpr std::string_view kScheme = "data:";
    if (!url.starts_with(kScheme)) return std::unexpected("not a data: URL");
    url.remove_prefix(kScheme.size());
    auto comma = url.find(',');
    if (comma == std::string_view::npos) return std::unexpected("a data: URL without data");
    std::string_view header = url.substr(0, comma);
    std::string_view data = url.substr(comma + 1);
    if (header.ends_with(";base64")) {
        // Some players percent-encode the Base64 text as well.
        auto text = percent_decoded(data);
        if (!text) return std::unexpected("a malformed data: URL");
        auto bytes = base64_decode(*text);
        if (!bytes) return std::unexpected("a malformed data: URL: " + bytes.error());
        return std::move(*bytes);
    }
    auto text = percent_decoded(data);
    if (!text) return std::unexpected("a malformed data: URL");
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::expected<std::vector<std::uint8_t>, std::string> read_artwork(std::string_view art_url) {
    if (art_url.starts_with("data:")) {
        auto bytes = data_url_bytes(art_url);
        if (!bytes) return std::unexpected(bytes.error());
        return checked_picture(std::move(*bytes));
    }
    auto path = file_url_path(art_url);
    if (!path) return std::unexpected("not a local file or a data: URL");
    auto bytes = read_local_picture(*path);
    if (!bytes) return std::unexpected(bytes.error());
    return checked_picture(std::move(*bytes));
}

}  // namespace vl
