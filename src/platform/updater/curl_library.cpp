#include "platform/updater/curl_library.hpp"

#include "platform/shared_library.hpp"

namespace vl {
namespace {

// The soname of the ABI that <curl/curl.h> describes.
constexpr const char* kCurlSoname = "libcurl.so.4";

std::expected<CurlLibrary, std::string> load_curl() {
    auto table = open_library_table<CurlLibrary>(kCurlSoname, [](SharedLibrary& lib, CurlLibrary& t) {
        return lib.bind(t.global_init, "curl_global_init") && lib.bind(t.easy_init, "curl_easy_init") &&
               lib.bind(t.easy_setopt, "curl_easy_setopt") && lib.bind(t.easy_perform, "curl_easy_perform") &&
               lib.bind(t.easy_getinfo, "curl_easy_getinfo") && lib.bind(t.easy_strerror, "curl_easy_strerror") &&
               lib.bind(t.easy_cleanup, "curl_easy_cleanup") && lib.bind(t.slist_append, "curl_slist_append") &&
               lib.bind(t.slist_free_all, "curl_slist_free_all");
    });
    if (table) table->global_init(CURL_GLOBAL_DEFAULT);
    return table;
}

}  // namespace

std::expected<const CurlLibrary*, std::string> curl_library() {
    static const auto loaded = load_curl();
    return kept_table(loaded);
}

}  // namespace vl
