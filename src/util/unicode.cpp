#include "util/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace vl {

char32_t next_code_point(std::string_view text, std::size_t& offset) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(offset);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    offset = static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::string encode_utf8(char32_t code_point) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(code_point), error);
    if (error) return "\xEF\xBF\xBD";
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string valid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) {
        std::size_t start = offset;
        // A real U+FFFD and a malformed sequence both decode as U+FFFD; both are written as its encoding.
        if (next_code_point(bytes, offset) == U'\uFFFD') {
            text.append("\xEF\xBF\xBD");
        } else {
            text.append(bytes.substr(start, offset - start));
        }
    }
    return text;
}

std::size_t complete_utf8_length(std::string_view bytes) {
    // The last lead byte within reach of the end, and how long its sequence is.
    for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

std::string to_lower(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale gives the language-independent full mapping.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

bool is_white_space(char32_t code_point) {
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

bool is_control(char32_t code_point) { return u_charType(static_cast<UChar32>(code_point)) == U_CONTROL_CHAR; }

bool is_bidi_control(char32_t code_point) {
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_BIDI_CONTROL);
}

std::string_view trim_start(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        if (!is_white_space(next_code_point(text, next))) break;
        offset = next;
    }
    return text.substr(offset);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        int32_t i = static_cast<int32_t>(end);
        UChar32 c = 0;
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
        end = static_cast<std::size_t>(i);
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString normal = normalizer->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) next_code_point(text, offset);
    return count;
}

std::string_view take_code_points(std::string_view text, std::size_t max_code_points) {
    std::size_t offset = 0;
    for (std::size_t n = 0; n < max_code_points && offset < text.size(); ++n) next_code_point(text, offset);
    return text.substr(0, offset);
}

}  // namespace vl
