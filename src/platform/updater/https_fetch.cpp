#include "platform/updater/https_fetch.hpp"

#include <memory>

#include "platform/updater/curl_library.hpp"
#include "platform/work_bounds.hpp"

namespace vl {
namespace {


struct Transfer {
    const CurlLibrary& lib;
    const FetchOptions& options;
    CURL* curl;
    std::string body;
    bool started = false;
    bool too_large = false;
};

void announce_start(Transfer& t) {
    if (t.started) return;
    t.started = true;
    if (!t.options.on_start) return;
    curl_off_t length = -1;
    t.lib.easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.options.on_start(length > 0 ? static_cast<std::uint64_t>(length) : 0);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t.body.size() + n > t.options.max_bytes) {
        t.too_large = true;
        return 0;
    }
    announce_start(t);
    t.body.append(data, n);
    if (t.options.on_chunk) t.options.on_chunk(n);
    return n;
}

}  // namespace

std::expected<std::string, std::string> https_get(const std::string& url, const FetchOptions& options) {
    if (!url.starts_with("https://")) return std::unexpected("not an https address: " + url);
    auto loaded = curl_library();
    if (!loaded) return std::unexpected("cannot start an HTTPS transfer: " + loaded.error());
    const CurlLibrary& lib = **loaded;
    std::unique_ptr<CURL, decltype(lib.easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
    if (!curl) return std::unexpected("cannot start an HTTPS transfer");
    Transfer t{lib, options, curl.get(), {}, false, false};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    lib.easy_setopt(c, CURLOPT_URL, url.c_str());
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.ca_file) lib.easy_setopt(c, CURLOPT_CAINFO, options.ca_file->c_str());
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kFetchConnectLimit.count()));
    if (options.total_limit) lib.easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.total_limit->count()));
    lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.stall_bytes_per_second);
    lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
    lib.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    lib.easy_setopt(c, CURLOPT_USERAGENT, "Velmora-Companion-Updater");
    // No cached copy: the manifest must be the current one.
    curl_slist* headers = lib.slist_append(nullptr, "Cache-Control: no-cache");
    std::unique_ptr<curl_slist, decltype(lib.slist_free_all)> header_list(headers, lib.slist_free_all);
    lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    CURLcode code = lib.easy_perform(c);
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) return std::unexpected(url + ": the answer is too large");
    if (code != CURLE_OK) return std::unexpected(url + ": " + (error[0] ? std::string(error) : lib.easy_strerror(code)));
    long status = 0;
    lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return std::unexpected(url + ": HTTP status " + std::to_string(status));
    announce_start(t);
    return std::move(t.body);
}

}  // namespace vl
