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
    void write_exec(std::string_view exec_line, std::string_view more_lines = "") {
        std::filesystem::create_directories(xdg->entry_path().parent_path());
        ASSERT_TRUE(write_file_in_place(xdg->entry_path(), "[Desktop Entry]\nType=Application\nExec=" + std::string(exec_line) +
                                                               "\n" + std::string(more_lines)));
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

// Desktop settings switch an entry off in place; off is off, whatever the
// entry's command says, and the repair never switches it back on.
TEST_F(AutostartEntryFile, AnEntrySwitchedOffInPlaceIsOffAndLeftAlone) {
    struct Case {
        const char* label;
        const char* lines;
        bool on;
    };
    const Case cases[] = {
        {"hidden", "Hidden=true\n", false},
        {"gnome_disabled", "X-GNOME-Autostart-enabled=false\n", false},
        {"both", "Hidden=true\nX-GNOME-Autostart-enabled=false\n", false},
        {"gnome_disabled_not_hidden", "Hidden=false\nX-GNOME-Autostart-enabled=false\n", false},
        {"neither", "", true},
        {"both_say_on", "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
    };
    use_program("/opt/v/velmora");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_exec("/old/velmora", c.lines);
        std::string before = entry_text();
        EXPECT_EQ(xdg->is_enabled(), c.on);
        ensure_autostart_hidden_arg(a.app);
        if (c.on) {
            EXPECT_EQ(xdg->read_command(), desired_autostart_command("/opt/v/velmora"));
            EXPECT_EQ(xdg->is_enabled(), true);
        } else {
            EXPECT_EQ(entry_text(), before);
            EXPECT_EQ(xdg->is_enabled(), false);
            EXPECT_EQ(xdg->read_command(), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace vl
