#include <gtest/gtest.h>

#include "test_app.hpp"
#include "app/autostart_entry.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

struct RepairCase {
    const char* label;
    std::string current;
    std::string program;  // empty: the program file is unknown
    std::optional<std::string> written;
};

class AutostartRepair : public testing::TestWithParam<RepairCase> {};

TEST_P(AutostartRepair, WritesOnlyWhatDiffersFromTheQuotedPathAndHidden) {
    const RepairCase& c = GetParam();
    EXPECT_EQ(repaired_autostart_command(c.current, c.program), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutostartRepair,
    testing::Values(
        RepairCase{"matching", "\"/opt/v/velmora\" --hidden", "/opt/v/velmora", std::nullopt},
        RepairCase{"matching_with_blanks_around", "  \"/opt/v/velmora\" --hidden \t", "/opt/v/velmora", std::nullopt},
        RepairCase{"unquoted_with_hidden", "/opt/v/velmora --hidden", "/opt/v/velmora", "\"/opt/v/velmora\" --hidden"},
        RepairCase{"old_path", "\"/old/velmora\" --hidden", "/opt/v/velmora", "\"/opt/v/velmora\" --hidden"},
        RepairCase{"no_argument", "\"/opt/v/velmora\"", "/opt/v/velmora", "\"/opt/v/velmora\" --hidden"},
        RepairCase{"empty", "", "/opt/v/velmora", "\"/opt/v/velmora\" --hidden"},
        RepairCase{"blank_in_path", "x", "/opt/my apps/velmora", "\"/opt/my apps/velmora\" --hidden"},
        RepairCase{"quote_in_path", "x", "/opt/a\" --evil \"b", "\"/opt/a\\\" --evil \\\"b\" --hidden"},
        RepairCase{"dollar_backtick_backslash", "x", "/o/$HOME/`id`/a\\b", "\"/o/\\$HOME/\\`id\\`/a\\\\b\" --hidden"},
        RepairCase{"percent", "x", "/o/100%f", "\"/o/100%%f\" --hidden"},
        RepairCase{"unknown_program_quotes_keeping_hidden", " /opt/v/velmora   --hidden ", "",
                   "\"/opt/v/velmora\" --hidden"},
        RepairCase{"unknown_program_without_hidden", "/opt/v/velmora", "", "\"/opt/v/velmora\""},
        RepairCase{"unknown_program_already_quoted", "\"/x\" --other", "", std::nullopt},
        RepairCase{"unknown_program_empty", "   ", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// The real XDG entry in a temporary autostart folder.
class AutostartEntryFile : public testing::Test {
protected:
    void use_program(const std::filesystem::path& program) {
        a.app.program_path = program;
        auto port = std::make_unique<XdgAutostart>(a.config_dir() / "autostart", "Velmora", program,
                                                   std::vector<std::string>{"--hidden"});
        xdg = port.get();
        a.app.ports.autostart = std::move(port);
    }
    void write_exec(std::string_view exec_line) {
        std::filesystem::create_directories(xdg->entry_path().parent_path());
        ASSERT_TRUE(write_file_in_place(xdg->entry_path(), "[Desktop Entry]\nType=Application\nExec=" + std::string(exec_line) + "\n"));
    }
    std::string entry_text() { return read_file(xdg->entry_path()).value_or("<none>"); }

    TestApp a;
    XdgAutostart* xdg = nullptr;
};

TEST_F(AutostartEntryFile, NoEntryIsNeverCreated) {
    use_program("/opt/v/velmora");
    ensure_autostart_hidden_arg(a.app);
    EXPECT_FALSE(std::filesystem::exists(xdg->entry_path()));
}

TEST_F(AutostartEntryFile, AnEntryThatIsNotTextIsLeftAlone) {
    use_program("/opt/v/velmora");
    write_exec("\xff\xfe --hidden");
    std::string before = entry_text();
    ensure_autostart_hidden_arg(a.app);
    EXPECT_EQ(entry_text(), before);
}

TEST_F(AutostartEntryFile, AMatchingEntryIsNotRewritten) {
    use_program("/opt/v/velmora");
    write_exec("  \"/opt/v/velmora\" --hidden");
    std::string before = entry_text();
    ensure_autostart_hidden_arg(a.app);
    EXPECT_EQ(entry_text(), before);
}

TEST_F(AutostartEntryFile, AnOldOrUnquotedEntryGetsThisProgramQuotedWithHidden) {
    for (std::string path : {"/opt/my apps/velmora", "/o/a\"b", "/o/$x/`y`", "/o/back\\slash", "/o/100%"}) {
        use_program(path);
        write_exec("/old/velmora");
        ensure_autostart_hidden_arg(a.app);
        EXPECT_EQ(xdg->read_command(), desired_autostart_command(path)) << path;
        // Toggling start at login keeps the same entry after the repair.
        ASSERT_TRUE(xdg->disable());
        ASSERT_TRUE(xdg->enable());
        ensure_autostart_hidden_arg(a.app);
        EXPECT_EQ(xdg->read_command(), desired_autostart_command(path)) << path;
    }
}

}  // namespace
}  // namespace vl
