#include <gtest/gtest.h>

#include "platform/dirs.hpp"
#include "platform/linux/xdg_dirs.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "temp_dir.hpp"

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

}  // namespace
}  // namespace vl
