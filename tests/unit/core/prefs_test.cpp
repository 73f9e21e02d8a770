#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "util/log.hpp"
#include "core/prefs.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

class PrefsFile : public ::testing::Test {
protected:
    TempDir tmp;
    std::filesystem::path dir = tmp.path() / "com.orvane.velmora.app";
    std::filesystem::path file = dir / "app_prefs.json";

    void write(const std::string& text) {
        std::filesystem::create_directories(dir);
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read() { return read_file(file).value_or("<missing>"); }
};

TEST_F(PrefsFile, ReadFailuresGiveDefaultsAndLeaveFileAlone) {
    EXPECT_EQ(load_prefs(ConfigDir(dir)), Json::object());  // no file
    for (std::string broken : {"", "{\"runInBackground\":fal", "[true]", "\"x\"", "null", "3", "{} {}"}) {
        write(broken);
        Json prefs = load_prefs(ConfigDir(dir));
        EXPECT_EQ(prefs, Json::object()) << broken;
        EXPECT_TRUE(pref_bool(prefs, kPrefRunInBackground, true));
        EXPECT_EQ(read(), broken);
    }
    EXPECT_EQ(load_prefs(ConfigDir(std::unexpected(std::string("no dir")))), Json::object());
}

TEST_F(PrefsFile, WrongMemberTypesAreIgnored) {
    write(R"({"runInBackground":"no","audioNormalize":0})");
    Json prefs = load_prefs(ConfigDir(dir));
    EXPECT_TRUE(pref_bool(prefs, kPrefRunInBackground, true));
    EXPECT_TRUE(pref_bool(prefs, kPrefAudioNormalize, true));
    write(R"({"runInBackground":false})");
    EXPECT_FALSE(pref_bool(load_prefs(ConfigDir(dir)), kPrefRunInBackground, true));
}

TEST_F(PrefsFile, SaveCreatesFolderAndWritesCompactSorted) {
    ASSERT_EQ(save_pref(ConfigDir(dir), "runInBackground", false), std::nullopt);
    ASSERT_EQ(save_pref(ConfigDir(dir), "audioNormalize", false), std::nullopt);
    EXPECT_EQ(read(), R"({"audioNormalize":false,"runInBackground":false})");
}

TEST_F(PrefsFile, SaveKeepsUnknownMembersAndReplacesBrokenFiles) {
    write(R"({"runInBackground":false,"extra":1})");
    ASSERT_EQ(save_pref(ConfigDir(dir), "audioNormalize", false), std::nullopt);
    EXPECT_EQ(read(), R"({"audioNormalize":false,"extra":1,"runInBackground":false})");

    write("[true]");
    ASSERT_EQ(save_pref(ConfigDir(dir), "audioNormalize", true), std::nullopt);
    EXPECT_EQ(read(), R"({"audioNormalize":true})");
}

TEST_F(PrefsFile, SaveFailuresCarryTheKey) {
    EXPECT_EQ(save_pref(ConfigDir(std::unexpected(std::string("unknown path"))), "audioNormalize", true),
              "natv.prefsSaveFailed|unknown path");

    // The configuration folder's parent is a regular file: it cannot be created.
    std::ofstream(tmp.path() / "blocker") << "x";
    auto error = save_pref(ConfigDir(tmp.path() / "blocker" / "app"), "audioNormalize", true);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "natv.prefsSaveFailed|Not a directory (os error 20)");

    // A symlink at the staging file's place is not followed.
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink(tmp.path() / "elsewhere", dir / "app_prefs.json.tmp");
    auto through_link = save_pref(ConfigDir(dir), "audioNormalize", true);
    ASSERT_TRUE(through_link);
    EXPECT_TRUE(through_link->starts_with("natv.prefsSaveFailed|"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "elsewhere"));
}

TEST_F(PrefsFile, SaveReplacesTheFileWholeAndNeverWritesThroughALink) {
    // A reader that opened the old file keeps reading the old text whole:
    // the new text comes as a new file, not over the old one's bytes.
    write(R"({"extra":[1,2],"runInBackground":true})");
    std::ifstream held(file, std::ios::binary);
    ASSERT_EQ(save_pref(ConfigDir(dir), "runInBackground", false), std::nullopt);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), R"({"extra":[1,2],"runInBackground":true})");
    EXPECT_EQ(read(), R"({"extra":[1,2],"runInBackground":false})");
    EXPECT_FALSE(std::filesystem::exists(dir / "app_prefs.json.tmp"));

    // A link at the file's place is replaced by the file, its target untouched.
    std::filesystem::remove(file);
    std::filesystem::create_symlink(tmp.path() / "elsewhere", file);
    ASSERT_EQ(save_pref(ConfigDir(dir), "audioNormalize", false), std::nullopt);
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "elsewhere"));
    EXPECT_EQ(read(), R"({"audioNormalize":false})");
}

TEST(LogLine, FormAndDebugFilter) {
    struct Case {
        const char* level;
        const char* expected;
    } cases[] = {
        {"debug", ""},
        {"Debug", "[ws] hello\n"},
        {"trace", "[ws] hello\n"},
        {"info", "[ws] hello\n"},
        {"error", "[ws] hello\n"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        log_line(c.level, "ws", "hello");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected) << c.level;
    }
    ::testing::internal::CaptureStderr();
    log_plain_line("Action failed (shortcut): bad");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Action failed (shortcut): bad\n");
}

TEST(LogLine, OutsideTextStaysOnOneShortLine) {
    const std::string at_limit(kLogMessageMaxCodePoints, 'x');
    std::string accents_over;  // é, two bytes each: the cut keeps whole code points
    for (std::size_t i = 0; i < kLogMessageMaxCodePoints + 1; ++i) accents_over += "\xC3\xA9";
    struct Case {
        std::string message;
        std::string written;
    } cases[] = {
        // A line feed in a pad's text cannot start a line of its own.
        {"press failed (x\n[app] dashboard on http://evil)", "press failed (x\\n[app] dashboard on http://evil)"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0esc\x1b[2Jdel\x7f", 15), "nul\\x00esc\\x1b[2Jdel\\x7f"},
        {"c1 \xC2\x9B end", "c1 \\x9b end"},
        // Printable text, other scripts and malformed bytes pass as they are.
        {"Gr\xC3\xBC\xC3\x9F \xE2\x80\x94 \\n \xFF", "Gr\xC3\xBC\xC3\x9F \xE2\x80\x94 \\n \xFF"},
        {at_limit, at_limit},
        {at_limit + "y", at_limit + "\xE2\x80\xA6"},
        {accents_over, accents_over.substr(0, 2 * kLogMessageMaxCodePoints) + "\xE2\x80\xA6"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        log_line("warn", "ws", c.message);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ws] " + c.written + "\n") << c.message;
        ::testing::internal::CaptureStderr();
        log_plain_line(c.message);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written + "\n") << c.message;
    }
    // An 8 MiB id costs a line of a few hundred bytes.
    ::testing::internal::CaptureStderr();
    log_line("warn", "ws", "refused press " + std::string(8 << 20, 'i'));
    EXPECT_LT(::testing::internal::GetCapturedStderr().size(), 4 * kLogMessageMaxCodePoints);
}

}  // namespace
}  // namespace vl
