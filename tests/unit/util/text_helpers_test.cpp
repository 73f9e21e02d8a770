#include <cerrno>
#include <cstdint>

#include <gtest/gtest.h>

#include "util/base64.hpp"
#include "util/error_text.hpp"
#include "util/random.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

TEST(ErrorText, KeyBarDetail) {
    EXPECT_EQ(key_with_detail("natv.boardNotFound", "b2"), "natv.boardNotFound|b2");
    EXPECT_EQ(key_with_detail("natv.boardNotFound", ""), "natv.boardNotFound|");
    EXPECT_EQ(key_with_owned_detail("natv.audioBind", "8091: busy"), "natv.audioBind|8091: busy");
    EXPECT_EQ(key_with_text("natv.clipRead", "empty"), "natv.clipRead|empty");
    EXPECT_EQ(key_with_app_error("natv.clipWrite", "no dir"), "natv.clipWrite|no dir");
    EXPECT_EQ(key_with_image_error("natv.clipType", "bad png"), "natv.clipType|bad png");
    EXPECT_EQ(key_with_join_error("natv.clipRead", "task cancelled"), "natv.clipRead|task cancelled");
}

TEST(ErrorText, OsErrorsCarryMessageAndCode) {
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(key_with_io_error("natv.prefsSaveFailed", std::error_code(EACCES, std::system_category())),
              "natv.prefsSaveFailed|Permission denied (os error 13)");
    EXPECT_EQ(io_error_text(std::make_error_code(std::errc::not_a_directory)), "Not a directory (os error 20)");
}

TEST(Base64, EncodesWithPadding) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"\xff\xfe\xfd", "//79"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(std::string_view(c.plain)), c.encoded);
        auto decoded = base64_decode(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.plain);
    }
}

TEST(Base64, StrictDecodeRefusals) {
    for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Zm9v=", "Z===", "Zm-v", "Zm9v\n", "=Zm9", "Zg==Zg==",
                            "Zm 9v"}) {
        EXPECT_FALSE(base64_decode(bad)) << bad;
    }
}

TEST(Unicode, LowerCaseIsFullAndLocaleFree) {
    EXPECT_EQ(to_lower("CTRL+Shift+A"), "ctrl+shift+a");
    EXPECT_EQ(to_lower("ĐẶNG Ệ"), "đặng ệ");
    EXPECT_EQ(to_lower("İ"), "i\xCC\x87");  // full mapping: i + combining dot
    EXPECT_EQ(to_lower("ΣΑΣ"), "σας");      // final sigma
}

TEST(Unicode, TrimUsesWhiteSpaceProperty) {
    EXPECT_EQ(trim("  a b \t\n"), "a b");
    EXPECT_EQ(trim("\u3000\u00a0x\u2003"), "x");  // ideographic, no-break and em space
    EXPECT_EQ(trim("\u200bx"), "\u200bx");        // zero-width space is not white space
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim_start("  a "), "a ");
    EXPECT_EQ(trim_end("  a "), "  a");
}

TEST(Unicode, NfcAndCodePoints) {
    EXPECT_EQ(nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(code_point_count("aé😀"), 3u);
    EXPECT_EQ(code_point_count("\xff\xfe"), 2u);
    EXPECT_EQ(take_code_points("aé😀b", 3), "aé😀");
    EXPECT_EQ(take_code_points("ab", 5), "ab");
    EXPECT_EQ(take_code_points("ab", 0), "");
    std::size_t offset = 0;
    EXPECT_EQ(next_code_point("😀", offset), U'\U0001F600');
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(encode_utf8(U'\u1EC7'), "ệ");
}

// The properties are answered without ICU below U+0080 (and for Cc
// everywhere) and by ICU above: both sides of the line, and its edges.
TEST(Unicode, PropertiesOnBothSidesOfAscii) {
    struct Case {
        char32_t code_point;
        bool control, white_space, bidi_control;
    } cases[] = {
        {U'\0', true, false, false},      {U'\t', true, true, false},   {U'\r', true, true, false},
        {0x1C, true, false, false},       {0x1F, true, false, false},   {U' ', false, true, false},
        {U'a', false, false, false},      {0x7E, false, false, false},  {0x7F, true, false, false},
        {0x80, true, false, false},       {0x85, true, true, false},    {0x9F, true, false, false},
        {0xA0, false, true, false},       {0xAD, false, false, false},  {0x061C, false, false, true},
        {0x180E, false, false, false},    {0x200B, false, false, false}, {0x200E, false, false, true},
        {0x2028, false, true, false},     {0x202E, false, false, true}, {0x2069, false, false, true},
        {0x3000, false, true, false},     {0xFEFF, false, false, false}, {0xFFFD, false, false, false},
        {0x110000, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_control(c.code_point), c.control) << std::hex << static_cast<std::uint32_t>(c.code_point);
        EXPECT_EQ(is_white_space(c.code_point), c.white_space) << std::hex << static_cast<std::uint32_t>(c.code_point);
        EXPECT_EQ(is_bidi_control(c.code_point), c.bidi_control) << std::hex << static_cast<std::uint32_t>(c.code_point);
    }
}

// Text of ASCII alone and text with more take different roads to the same
// rules; malformed bytes become U+FFFD on the way through ICU.
TEST(Unicode, AsciiAndBeyondFoldAndComposeAlike) {
    struct Case {
        const char* text;
        const char* lower;
        const char* composed;
    } cases[] = {
        {"", "", ""},
        {"Ctrl+Shift+Z 09 @[`{", "ctrl+shift+z 09 @[`{", "Ctrl+Shift+Z 09 @[`{"},
        {"A\xCC\x8A", "a\xCC\x8A", "\xC3\x85"},          // A + combining ring: composes to Å
        {"ÅBC", "åbc", "ÅBC"},
        {"AB\xFF", "ab\xEF\xBF\xBD", "AB\xEF\xBF\xBD"},  // a stray byte
        {"\xE2\x80X", "\xEF\xBF\xBDx", "\xEF\xBF\xBDX"},  // a sequence cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
        EXPECT_EQ(nfc(c.text), c.composed) << c.text;
    }
}

TEST(Unicode, TrimStopsAtMalformedAndNonSpaceEnds) {
    EXPECT_EQ(trim_end("a \xE2\x80"), "a \xE2\x80");  // a cut sequence is not white space
    EXPECT_EQ(trim_end("a\xE2\x80\xA8\xC2\x85 "), "a");  // line separator, next line, space
    EXPECT_EQ(trim_start("\xC2\xA0\xC2\xAD" "a"), "\xC2\xAD" "a");  // soft hyphen is not white space
    EXPECT_EQ(trim("\x80 a \x80"), "\x80 a \x80");
}

TEST(Random, HexOfRequestedLengthAndDistinct) {
    auto a = random_hex(32);
    auto b = random_hex(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 64u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace vl
