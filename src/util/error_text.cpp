#include "util/error_text.hpp"

#include <cstring>

#include <fmt/format.h>

namespace vl {

std::string os_error_text(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return fmt::format("{} (os error {})", message, code);
}

std::string io_error_text(const std::error_code& error) {
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        return os_error_text(error.value());
    }
    return error.message();
}

std::string key_with_detail(std::string_view key, std::string_view detail) {
    std::string text;
    text.reserve(key.size() + 1 + detail.size());
    text.append(key).append("|").append(detail);
    return text;
}

std::string key_with_owned_detail(std::string_view key, std::string detail) {
    return key_with_detail(key, detail);
}

std::string key_with_io_error(std::string_view key, const std::error_code& error) {
    return key_with_detail(key, io_error_text(error));
}

std::string key_with_app_error(std::string_view key, std::string_view app_error) {
    return key_with_detail(key, app_error);
}

std::string key_with_image_error(std::string_view key, std::string_view codec_error) {
    return key_with_detail(key, codec_error);
}

std::string key_with_join_error(std::string_view key, std::string_view join_error) {
    return key_with_detail(key, join_error);
}

std::string key_with_text(std::string_view key, std::string_view text) {
    return key_with_detail(key, text);
}

}  // namespace vl
