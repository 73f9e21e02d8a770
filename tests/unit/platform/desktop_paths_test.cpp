#include <gtest/gtest.h>

#include "platform/dirs.hpp"
#include "platform/linux/xdg_dirs.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

TEST(Dirs, DownloadFolderFromUserDirs) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/u/Downloads"},
        {"# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/data/dl"},
        {"XDG_DOWNLOAD_DIR=\"relative\"\n", ""},
        {"XDG_DOWNLOAD_DIR=$HOME/x\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(user_dirs_download(c.text, "/home/u"), c.expected) << c.text;
}

TEST(XdgAutostart, ExecQuotingKeepsEveryPathOneArgument) {
    struct Case {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/velmora", "\"/usr/bin/velmora\""},
        {"/opt/My Apps/velmora", "\"/opt/My Apps/velmora\""},
        {"/a\"b", "\"/a\\\"b\""},
        {"/a$HOME`x`", "\"/a\\$HOME\\`x\\`\""},
        {"/a\\b", "\"/a\\\\b\""},
        {"/100%/v", "\"/100%%/v\""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_exec_quote(c.path), c.quoted) << c.path;
    EXPECT_EQ(desktop_value_escape("\"/a\\\\b\" --hidden"), "\"/a\\\\\\\\b\" --hidden");
    EXPECT_EQ(desktop_value_unescape(desktop_value_escape("a\\b\nc\td")), "a\\b\nc\td");
}

TEST(XdgAutostart, EnableDisableAndTheStoredCommand) {
    TempDir tmp;
    XdgAutostart autostart(tmp.path() / "autostart", "Velmora", "/opt/My Apps/velmora", {"--hidden"});
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_EQ(autostart.read_command(), std::nullopt);
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(autostart.is_enabled(), true);
    EXPECT_EQ(autostart.read_command(), "\"/opt/My Apps/velmora\" --hidden");
    ASSERT_TRUE(autostart.write_command("\"/a\\\\b\" --hidden"));
    EXPECT_EQ(autostart.read_command(), "\"/a\\\\b\" --hidden");
    ASSERT_TRUE(autostart.disable());
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_TRUE(autostart.disable());  // already off
}

// The user's own keys survive every change: the repair, switching off and
// switching on again.
TEST(XdgAutostart, AnEntryOfTheUsersKeepsItsOtherKeys) {
    TempDir tmp;
    XdgAutostart autostart(tmp.path() / "autostart", "Velmora", "/opt/velmora", {"--hidden"});
    std::filesystem::create_directories(tmp.path() / "autostart");
    const std::string kept = "Comment=Pads at login\nIcon=velmora\nX-GNOME-Autostart-Delay=15\nOnlyShowIn=GNOME;XFCE;\n";
    auto entry = [&](const std::string& exec, const std::string& tail) {
        return "[Desktop Entry]\nType=Application\nName=Velmora\n" + kept + "Exec=" + exec + "\n" + tail;
    };
    ASSERT_TRUE(write_file_in_place(autostart.entry_path(), entry("/old/velmora", "")));
    auto text = [&] { return read_file(autostart.entry_path()).value_or("<missing>"); };

    ASSERT_TRUE(autostart.write_command("\"/opt/velmora\" --hidden"));
    EXPECT_EQ(text(), entry("\"/opt/velmora\" --hidden", ""));
    ASSERT_TRUE(autostart.disable());
    EXPECT_EQ(text(), entry("\"/opt/velmora\" --hidden", "Hidden=true\n"));
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_EQ(autostart.read_command(), std::nullopt);
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(text(), entry("\"/opt/velmora\" --hidden", "Hidden=false\n"));
    EXPECT_EQ(autostart.is_enabled(), true);

    // Switched off by the desktop's own setting: switched on the same way.
    ASSERT_TRUE(write_file_in_place(autostart.entry_path(), entry("/old/velmora", "X-GNOME-Autostart-enabled=false\n")));
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(text(), entry("\"/opt/velmora\" --hidden", "X-GNOME-Autostart-enabled=true\n"));

    // An entry of nothing but this program's keys is removed, as ever.
    ASSERT_TRUE(write_file_in_place(autostart.entry_path(), desktop_entry_text("Velmora", "/old/velmora")));
    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(std::filesystem::exists(autostart.entry_path()));
}

}  // namespace
}  // namespace vl
