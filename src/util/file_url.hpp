// file: URLs and the percent-encoding of URL paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl {

// "%41" → "A"; nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decoded(std::string_view text);

// "file:///p" and "file://localhost/p" give "/p" (percent-decoded); other
// URLs, and paths holding a NUL byte, nothing.
std::optional<std::string> file_url_path(std::string_view url);

}  // namespace vl
