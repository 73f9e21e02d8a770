#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "core/installed_apps.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/xdg_app_menu.hpp"
#include "platform/linux/xdg_applications.hpp"
#include "temp_dir.hpp"
#include "util/exec_words.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VELMORA_FIXTURES) / "applications";

// PATH for the tests: sh and env are found, nothing else is assumed.
std::optional<std::filesystem::path> find_in_test_path(std::string_view program) {
    return find_program(program, "/usr/bin:/bin");
}

// The desktop entries as the list shows them.
std::optional<InstalledApp> app_from_desktop_entry(std::string_view text, const std::vector<std::string>& locale_keys,
                                                   const ProgramFinder& find) {
    auto entry = menu_entry_of_desktop_file(text, locale_keys, find);
    return entry ? std::optional(installed_app(*entry)) : std::nullopt;
}

std::vector<InstalledApp> list_installed_apps(const std::vector<std::filesystem::path>& folders,
                                              const std::vector<std::string>& locale_keys, const ProgramFinder& find) {
    return installed_apps(menu_entries(folders, locale_keys, find));
}

std::expected<std::string, std::string> resolve_shortcut(std::string_view path, const ProgramFinder& find) {
    return resolve_desktop_shortcut(path, find);
}

InstalledApp app(std::string name, std::string path) {
    return InstalledApp{std::move(name), std::move(path), std::nullopt, std::string(kMenuPublisher)};
}

InstalledApp other(std::string name, std::string path) {
    return InstalledApp{std::move(name), std::move(path), std::nullopt, std::nullopt};
}

TEST(InstalledApps, ExecutablePartOfAPathText) {
    struct Case {
        std::string path;
        std::string part;
    } cases[] = {
        {R"("/opt/My App/run" --x)", "/opt/My App/run"},
        {R"(" /opt/run ")", "/opt/run"},
        {R"("/opt/run --no-closing-quote)", "/opt/run --no-closing-quote"},
        {"  /usr/bin/Editor with blanks  ", "/usr/bin/Editor with blanks"},
    };
    for (const auto& c : cases) EXPECT_EQ(executable_part(c.path), c.part) << c.path;
}

TEST(InstalledApps, EntryFilters) {
    struct Case {
        std::string text;
        std::optional<std::string> path;  // nothing: not listed
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=sh\n", "/usr/bin/sh"},
        {"[Desktop Entry]\nType=Application\nExec=velmora-test-no-such-program --x\n",
         "\"velmora-test-no-such-program\" --x"},
        {"[Desktop Entry]\nType=Application\nExec=sh\nHidden=true\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\nExec=sh\nNoDisplay=true\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\nExec=sh\nNoDisplay=false\n", "/usr/bin/sh"},
        {"[Desktop Entry]\nType=Application\nExec=sh\nTryExec=env\n", "/usr/bin/sh"},
        {"[Desktop Entry]\nType=Application\nExec=sh\nTryExec=velmora-test-no-such-program\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\nExec=sh\nTryExec=/velmora/test/none\n", std::nullopt},
        {"[Desktop Entry]\nType=Link\nURL=https://example.com\nExec=sh\n", std::nullopt},
        {"[Desktop Entry]\nExec=sh\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\nExec=%U\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\nExec=\"sh\n", std::nullopt},
        {"[Other]\nType=Application\nExec=sh\n", std::nullopt},
    };
    for (const auto& c : cases) {
        auto listed = app_from_desktop_entry(c.text, {}, find_in_test_path);
        EXPECT_EQ(listed ? std::optional(listed->path) : std::nullopt, c.path) << c.text;
    }
}

// A listed command reads back, by the same quoting rules that the "app"
// action uses, as the program and the arguments of the Exec line.
TEST(InstalledApps, CommandTextReadsBackAsItsArguments) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        std::string text;
    } cases[] = {
        {{"/usr/bin/env"}, "/usr/bin/env"},
        {{"/opt/My App/run"}, "/opt/My App/run"},
        {{"/usr/bin/env", "--chdir=/tmp", "true"}, R"("/usr/bin/env" --chdir=/tmp true)"},
        {{"/opt/My App/run", "two words", "100%"}, R"("/opt/My App/run" "two words" 100%)"},
        {{"/bin/sh", "-c", R"(echo "a\b" $HOME `x`)"}, R"("/bin/sh" -c "echo \"a\\b\" \$HOME \`x\`")"},
        {{"/bin/x", "", "tab\there", "it's"}, "\"/bin/x\" \"\" \"tab\there\" it's"},
        {{"/opt/a$b\\c", "-v"}, R"("/opt/a\$b\\c" -v)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_text(c.args), c.text);
        if (c.args.size() > 1) EXPECT_EQ(split_exec_words(c.text, PercentSigns::literal), c.args) << c.text;
    }
}

TEST(InstalledApps, EntryNameIconAndPublisher) {
    auto listed = app_from_desktop_entry(
        "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nExec=sh %U\nIcon=system-file-manager\n",
        desktop_locale_keys("de_DE.UTF-8"), find_in_test_path);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (InstalledApp{"Dateien", "/usr/bin/sh", "system-file-manager", "Start Menu"}));
    auto unnamed = app_from_desktop_entry("[Desktop Entry]\nType=Application\nName=\\s\nExec=sh\n", {}, find_in_test_path);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "Unknown App");
    EXPECT_EQ(unnamed->icon, std::nullopt);
}

TEST(InstalledApps, DedupeKeepsOneEntryPerProgramAndSortsByLowerCasedName) {
    using Apps = std::vector<InstalledApp>;
    struct Case {
        const char* what;
        Apps in;
        Apps out;
    } cases[] = {
        {"the entry with arguments wins, whichever came first",
         {app("Tool", "/opt/tool"), app("Tool args", R"("/opt/tool" --x)")},
         {app("Tool args", R"("/opt/tool" --x)")}},
        {"the entry with arguments stays against a later one",
         {app("Tool args", R"("/opt/tool" --x)"), app("Tool", "/opt/tool")},
         {app("Tool args", R"("/opt/tool" --x)")}},
        {"the first entry with a blank stays",
         {app("A", R"("/opt/tool" -a)"), app("B", R"("/opt/tool" -b)")},
         {app("A", R"("/opt/tool" -a)")}},
        {"a later menu entry replaces an earlier one",
         {app("System", "/opt/tool"), app("User", "/opt/tool")},
         {app("User", "/opt/tool")}},
        {"an entry of another source does not replace",
         {app("Menu", "/opt/tool"), other("Other", "/opt/tool")},
         {app("Menu", "/opt/tool")}},
        {"the program is compared lower-cased",
         {app("Upper", "/OPT/Tool"), app("Lower", "/opt/tool")},
         {app("Lower", "/opt/tool")}},
        {"programs in different folders are separate",
         {app("b", "/opt/one/tool"), app("A", "/opt/two/tool"), app("Ä", "/opt/three/tool")},
         {app("A", "/opt/two/tool"), app("b", "/opt/one/tool"), app("Ä", "/opt/three/tool")}},
    };
    for (const auto& c : cases) EXPECT_EQ(dedupe_and_sort_apps(c.in), c.out) << c.what;
}

TEST(InstalledApps, FoldersInTheOrderOfImportance) {
    using Paths = std::vector<std::filesystem::path>;
    EXPECT_EQ(application_folders("/home/u/.data", "/home/u", "/a:relative:/b/"),
              (Paths{"/b/applications", "/a/applications", "/home/u/.data/applications"}));
    EXPECT_EQ(application_folders("", "/home/u", ""),
              (Paths{"/usr/share/applications", "/usr/local/share/applications", "/home/u/.local/share/applications"}));
    EXPECT_EQ(application_folders("relative", "/home/u", "/x"),
              (Paths{"/x/applications", "/home/u/.local/share/applications"}));
}

TEST(InstalledApps, FixtureFoldersGiveTheUsersEntriesAndHideWhatTheyHide) {
    auto apps = list_installed_apps({kFixtures / "system/applications", kFixtures / "user/applications"},
                                    desktop_locale_keys("de_AT.UTF-8"), find_in_test_path);
    std::vector<InstalledApp> expected = {
        {"Shell", R"("/usr/bin/sh" -c "echo \"100%\"")", std::nullopt, "Start Menu"},
        {"Texteditor (AT)", "/bin/sh", "accessories-text-editor", "Start Menu"},
        {"User Copy", R"("/bin/ls" -l)", std::nullopt, "Start Menu"},
        {"Writer", R"("/usr/bin/env" --chdir=/tmp true)", "/usr/share/icons/writer.png", "Start Menu"},
    };
    EXPECT_EQ(apps, expected);
    EXPECT_TRUE(list_installed_apps({"/velmora/test/none"}, {}, find_in_test_path).empty());
}

TEST(InstalledApps, EntriesOfSubfoldersHaveTheirOwnId) {
    TempDir dir;
    auto system = dir.path() / "system", user = dir.path() / "user";
    std::filesystem::create_directories(system / "office");
    std::filesystem::create_directories(user);
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Writer\nExec=/opt/writer\n";
    ASSERT_TRUE(write_file_in_place(system / "office/writer.desktop", entry));
    // Hides office/writer.desktop (the same ID), not a file of another ID.
    ASSERT_TRUE(write_file_in_place(user / "office-writer.desktop", entry + "Hidden=true\n"));
    EXPECT_TRUE(list_installed_apps({system, user}, {}, find_in_test_path).empty());
    ASSERT_TRUE(write_file_in_place(user / "office-writer.desktop", "[Desktop Entry]\nType=Application\nExec=/x\n"));
    auto apps = list_installed_apps({system, user}, {}, find_in_test_path);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].path, "/x");
}

// A shortcut stands for a program: what is no program (a document, a
// folder, a link to one) does not resolve, so that a copied file list gives
// the button editor only programs.
TEST(ResolveShortcut, DesktopEntryProgramOrSymbolicLink) {
    TempDir dir;
    auto entry = dir.path() / "it's here.desktop";
    ASSERT_TRUE(write_file_in_place(entry, "[Desktop Entry]\nType=Application\nExec=env A=1 %f\n"));
    auto no_exec = dir.path() / "none.desktop";
    ASSERT_TRUE(write_file_in_place(no_exec, "[Desktop Entry]\nType=Application\n"));
    auto plain = dir.path() / "plain";
    ASSERT_TRUE(write_file_in_place(plain, "x"));
    auto tool = dir.path() / "tool";
    ASSERT_TRUE(write_file_in_place(tool, "#!/bin/sh\n"));
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink("tool", dir.path() / "first");
    std::filesystem::create_symlink("first", dir.path() / "second");
    std::filesystem::create_symlink("plain", dir.path() / "to-plain");
    std::filesystem::create_symlink(entry, dir.path() / "to-entry");
    std::filesystem::create_symlink("nowhere", dir.path() / "broken");
    std::filesystem::create_directory(dir.path() / "folder.desktop");
    std::filesystem::create_directory(dir.path() / "folder");

    struct Case {
        std::filesystem::path path;
        std::expected<std::string, std::string> result;
    } cases[] = {
        {entry, R"("/usr/bin/env" A=1)"},
        {tool, tool.string()},
        {dir.path() / "second", tool.string()},
        {dir.path() / "to-entry", R"("/usr/bin/env" A=1)"},
        {dir.path() / "to-plain", std::unexpected("Could not resolve shortcut target")},
        {dir.path() / "folder", std::unexpected("Could not resolve shortcut target")},
        {no_exec, std::unexpected("Could not resolve shortcut target")},
        {plain, std::unexpected("Could not resolve shortcut target")},
        {dir.path() / "broken", std::unexpected("Could not resolve shortcut target")},
        {dir.path() / "missing.desktop", std::unexpected("Could not resolve shortcut target")},
        {"", std::unexpected("Could not resolve shortcut target")},
        {dir.path() / "folder.desktop", std::unexpected("Desktop entry error: Invalid argument (os error 22)")},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_shortcut(c.path.string(), find_in_test_path), c.result) << c.path;
}

TEST(ResolveShortcut, RelativePathsAreTakenFromTheWorkingFolder) {
    TempDir dir;
    ASSERT_TRUE(write_file_in_place(dir.path() / "a.desktop", "[Desktop Entry]\nExec=/opt/a\n"));
    auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    auto resolved = resolve_shortcut("a.desktop", find_in_test_path);
    std::filesystem::current_path(before);
    EXPECT_EQ(resolved, "/opt/a");
}

}  // namespace
}  // namespace vl
