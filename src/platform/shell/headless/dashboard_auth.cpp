#include "platform/shell/headless/dashboard_auth.hpp"

#include <cstddef>
#include <string>

#include "platform/shell/headless/dashboard_limits.hpp"
#include "util/hex.hpp"
#include "util/sha256.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Percent-decoding of a query value, "+" standing for a blank.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hex_digit_value(text[i + 1]);
            int low = hex_digit_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

bool is_dashboard_token(std::string_view text) {
    if (text.size() != kDashboardTokenBytes * 2) return false;
    for (char c : text) {
        if (!is_lower_hex(c)) return false;
    }
    return true;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

std::string dashboard_session_value(std::string_view token) {
    std::string input = "velmora-dashboard-session:";
    input.append(token);
    std::string hex;
    for (std::uint8_t byte : sha256(input)) {
        hex.push_back(kHexDigits[byte >> 4]);
        hex.push_back(kHexDigits[byte & 0x0f]);
    }
    return hex;
}

std::string dashboard_session_cookie(std::string_view token) {
    std::string cookie(kDashboardSessionCookie);
    cookie.append("=")
        .append(dashboard_session_value(token))
        .append("; Max-Age=")
        .append(std::to_string(kDashboardSessionMaxAgeSeconds))
        .append("; HttpOnly; SameSite=Strict; Path=/");
    return cookie;
}

std::string_view bearer_credential(std::string_view authorization) {
    authorization = trim(authorization);
    constexpr std::string_view kScheme = "Bearer";
    // The scheme name is case-insensitive.
    if (authorization.size() <= kScheme.size() || to_lower(authorization.substr(0, kScheme.size())) != "bearer") {
        return {};
    }
    std::string_view rest = authorization.substr(kScheme.size());
    if (rest.front() != ' ' && rest.front() != '\t') return {};
    return trim(rest);
}

std::optional<std::string_view> cookie_value(std::string_view cookie_header, std::string_view name) {
    while (!cookie_header.empty()) {
        std::size_t end = cookie_header.find(';');
        std::string_view pair = trim(cookie_header.substr(0, end));
        cookie_header = end == std::string_view::npos ? std::string_view{} : cookie_header.substr(end + 1);
        std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        if (trim(pair.substr(0, equals)) == name) return trim(pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<std::string> query_parameter(std::string_view target, std::string_view name) {
    std::size_t question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(question + 1);
    if (std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        std::size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        std::size_t equals = pair.find('=');
        std::string_view key = pair.substr(0, equals);
        if (key != name) continue;
        return percent_decode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace vl
