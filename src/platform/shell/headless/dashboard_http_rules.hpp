// How the dashboard server answers page requests, as pure rules: which
// encoding a request accepts and how long a file may be cached.
#pragma once

#include <cstddef>
#include <string_view>

namespace vl {

// Whether an Accept-Encoding header accepts Brotli: "br", or "*" when "br"
// is not named, with a quality above zero ("gzip, deflate, br;q=0.5").
bool accepts_brotli(std::string_view accept_encoding);

// The Cache-Control of a page file: the entry page (any HTML) is never
// stored, files whose names carry the build's content hash ("/assets/
// index-fA25nfPv.js") are kept for a year, anything else is checked again
// on every use.
std::string_view page_cache_control(std::string_view path);

// Whether a file name (the last path segment) carries a content hash: a
// name, "-", eight letters, digits, "_" or "-", then the extension.
bool has_content_hash(std::string_view path);

}  // namespace vl
