// libcurl's functions that the updater uses, from the library opened at the
// first transfer: only a check for updates needs it and its thirty-odd
// dependencies, so a start does not map them.
#pragma once

#include <expected>
#include <string>

#include <curl/curl.h>

namespace vl {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// The library, globally initialised, or why it cannot be loaded.
std::expected<const CurlLibrary*, std::string> curl_library();

}  // namespace vl
