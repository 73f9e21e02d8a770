// Error texts: a translation key ("natv." + lowerCamelCase), a vertical bar
// and a detail that may be empty. The dashboard translates the key and shows
// the detail in parentheses; pads receive the text as it is.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace vl {

// "<message> (os error <code>)" for an error number of the operating system.
std::string os_error_text(int code);

// An I/O failure: the OS text for system errors, else the failing
// operation's own description.
std::string io_error_text(const std::error_code& error);

std::string key_with_detail(std::string_view key, std::string_view detail);
std::string key_with_owned_detail(std::string_view key, std::string detail);
std::string key_with_io_error(std::string_view key, const std::error_code& error);
// The desktop shell's text of a failure.
std::string key_with_app_error(std::string_view key, std::string_view app_error);
// The image codec's description of a decoding or encoding failure.
std::string key_with_image_error(std::string_view key, std::string_view codec_error);
// The runtime's text of a background task that failed or was cancelled.
std::string key_with_join_error(std::string_view key, std::string_view join_error);
// The text of a clipboard failure.
std::string key_with_text(std::string_view key, std::string_view text);

}  // namespace vl
