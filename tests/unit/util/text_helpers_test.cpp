#include <cerrno>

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
