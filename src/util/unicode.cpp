#include "util/unicode.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unicode/uvernum.h>

#include "util/ascii.hpp"
#include "util/log.hpp"
#include "util/shared_library.hpp"

namespace vl {
namespace {

// ICU's C functions carry its major version in their names (u_strToLower_72):
// the headers rename them, and the names looked up, like the soname, are the
// ones of the headers the program is built with.
#define VL_ICU_TEXT(x) #x
#define VL_ICU_NAME(x) VL_ICU_TEXT(x)

constexpr const char* kIcuSoname = "libicuuc.so." VL_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);

// What the text helpers need of ICU beyond ASCII, opened at the first text
// that needs it: a run that sees only ASCII never maps ICU and its data.
struct IcuLibrary {
    decltype(&::u_strFromUTF8WithSub) from_utf8;
    decltype(&::u_strToUTF8WithSub) to_utf8;
    decltype(&::u_strToLower) to_lower;
    decltype(&::u_hasBinaryProperty) has_binary_property;
    decltype(&::unorm2_getNFCInstance) nfc_instance;
    decltype(&::unorm2_normalize) normalize;
    decltype(&::utf8_prevCharSafeBody) prev_code_point;
};

std::expected<IcuLibrary, std::string> load_icu() {
    return open_library_table<IcuLibrary>(kIcuSoname, [](SharedLibrary& lib, IcuLibrary& t) {
        return lib.bind(t.from_utf8, VL_ICU_NAME(u_strFromUTF8WithSub)) &&
               lib.bind(t.to_utf8, VL_ICU_NAME(u_strToUTF8WithSub)) &&
               lib.bind(t.to_lower, VL_ICU_NAME(u_strToLower)) &&
               lib.bind(t.has_binary_property, VL_ICU_NAME(u_hasBinaryProperty)) &&
               lib.bind(t.nfc_instance, VL_ICU_NAME(unorm2_getNFCInstance)) &&
               lib.bind(t.normalize, VL_ICU_NAME(unorm2_normalize)) &&
               lib.bind(t.prev_code_point, VL_ICU_NAME(utf8_prevCharSafeBody));
    });
}

// Text cannot be counted or folded without ICU, so a library that cannot be
// opened ends the program, as a missing one stopped it from starting before.
const IcuLibrary& icu() {
    static const auto loaded = load_icu();
    if (!loaded) {
        log_line("error", "app", "Unicode text support: " + loaded.error());
        std::_Exit(1);
    }
    return *loaded;
}

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The text an ICU function writes into a buffer, which is grown once when
// the first guess was short; nothing when the function fails.
template <class Char, class Fill>
std::optional<std::basic_string<Char>> filled(std::size_t guess, Fill fill) {
    std::basic_string<Char> out(guess, Char{});
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = fill(out.data(), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), Char{});
        status = U_ZERO_ERROR;
        length = fill(out.data(), length, status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// UTF-8 to UTF-16 and back, each malformed sequence as U+FFFD.
std::optional<std::u16string> utf16_of(std::string_view text) {
    return filled<char16_t>(text.size(), [&](UChar* dest, int32_t capacity, UErrorCode& status) {
        int32_t length = 0;
        icu().from_utf8(dest, capacity, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                        &status);
        return length;
    });
}

std::optional<std::string> utf8_of(const std::u16string& text) {
    return filled<char>(text.size() * 3, [&](char* dest, int32_t capacity, UErrorCode& status) {
        int32_t length = 0;
        icu().to_utf8(dest, capacity, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                      &status);
        return length;
    });
}

// The text through an ICU function from UTF-16 to UTF-16; the text as it was
// when ICU fails.
template <class Map>
std::string mapped(std::string_view text, Map map) {
    auto utf16 = utf16_of(text);
    if (!utf16) return std::string(text);
    auto result = filled<char16_t>(utf16->size(), [&](UChar* dest, int32_t capacity, UErrorCode& status) {
        return map(dest, capacity, *utf16, status);
    });
    if (!result) return std::string(text);
    auto utf8 = utf8_of(*result);
    return utf8 ? std::move(*utf8) : std::string(text);
}

}  // namespace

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
    // ASCII's full lower-case mapping is A-Z to a-z in every locale.
    if (is_ascii(text)) return ascii_lower(text);
    // The root locale ("") gives the language-independent full mapping.
    return mapped(text, [](UChar* dest, int32_t capacity, const std::u16string& source, UErrorCode& status) {
        return icu().to_lower(dest, capacity, source.data(), static_cast<int32_t>(source.size()), "", &status);
    });
}

bool is_white_space(char32_t code_point) {
    // The White_Space code points below U+0080: tab to carriage return, and space.
    if (code_point < 0x80) return code_point == U' ' || (code_point >= U'\t' && code_point <= U'\r');
    return icu().has_binary_property(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

// Cc is one of the categories whose code points Unicode never changes.
bool is_control(char32_t code_point) { return code_point <= 0x1F || (code_point >= 0x7F && code_point <= 0x9F); }

bool is_bidi_control(char32_t code_point) {
    if (code_point < 0x80) return false;
    return icu().has_binary_property(static_cast<UChar32>(code_point), UCHAR_BIDI_CONTROL);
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
    auto bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t end = text.size();
    while (end > 0) {
        // U8_PREV, with its library part reached through the table.
        int32_t i = static_cast<int32_t>(end);
        UChar32 c = bytes[--i];
        if (!U8_IS_SINGLE(c)) c = icu().prev_code_point(bytes, 0, &i, c, -1);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
        end = static_cast<std::size_t>(i);
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string nfc(std::string_view text) {
    // Text of ASCII alone is its own composition.
    if (is_ascii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = icu().nfc_instance(&status);
    if (U_FAILURE(status)) return std::string(text);
    return mapped(text, [normalizer](UChar* dest, int32_t capacity, const std::u16string& source, UErrorCode& status) {
        return icu().normalize(normalizer, source.data(), static_cast<int32_t>(source.size()), dest, capacity, &status);
    });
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
