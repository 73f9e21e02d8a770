// The Content-Type of an embedded file, from its key's extension.
#pragma once

#include <string_view>

namespace vl {

// "text/html", "text/javascript", "text/css", "image/png", "font/woff",
// "font/woff2", "image/svg+xml", "application/json"; anything else
// "application/octet-stream". The extension's case does not matter.
std::string_view asset_content_type(std::string_view key);

}  // namespace vl
