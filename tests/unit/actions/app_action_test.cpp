#include <gtest/gtest.h>

#include <set>

#include "actions/app_action.hpp"
#include "platform/linux/posix_processes.hpp"
#include "platform/processes_test_tools.hpp"
#include "platform/sim/sim_processes.hpp"

namespace vl {
namespace {

using Args = std::vector<std::string>;

TEST(SplitAppPath, ProgramAndArguments) {
    const std::set<std::string> existing = {"/opt/My Tools/run", "/usr/bin/tool"};
    auto exists = [&](const std::string& path) { return existing.contains(path); };
    struct Case {
        const char* path;
        const char* program;
        Args args;
    } cases[] = {
        {R"(C:\Program Files\App\app.exe --mode fast)", R"(C:\Program Files\App\app.exe)", {"--mode", "fast"}},
        {R"(C:\TOOLS\RUN.EXE -x)", R"(C:\TOOLS\RUN.EXE)", {"-x"}},
        {R"(C:\x.exe.d\tool.exe)", R"(C:\x.exe)", {R"(.d\tool.exe)"}},

        {"/opt/My Tools/run", "/opt/My Tools/run", {}},
        {"/usr/bin/tool --a  b\t c", "/usr/bin/tool", {"--a", "b", "c"}},
        {"/usr/bin/tool \"two words\"", "/usr/bin/tool", {"\"two", "words\""}},
        {"/usr/bin/other", "/usr/bin/other", {}},
        {"/usr/bin/tool\u3000wide", "/usr/bin/tool", {"wide"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_app_path(c.path, exists), (AppLaunch{c.program, c.args})) << c.path;
    }
}

// The application list's form: the program in double quotes, then its
// arguments, read by the quoting rules of a desktop entry's command.
TEST(SplitAppPath, QuotedProgramAndItsArguments) {
    auto exists = [](const std::string&) { return false; };
    struct Case {
        const char* path;
        std::expected<AppLaunch, std::string> split;
    } cases[] = {
        {R"("/usr/bin/env" FOO=1 /opt/tool)", AppLaunch{"/usr/bin/env", {"FOO=1", "/opt/tool"}}},
        {R"("/opt/My App/run" --name "two words" '')", AppLaunch{"/opt/My App/run", {"--name", "two words", "''"}}},
        {R"("C:\My App\a.exe" -v)", AppLaunch{R"(C:\My App\a.exe)", {"-v"}}},
        {R"("/bin/sh" -c "echo \"100%\" \$HOME \\ \`x\`")", AppLaunch{"/bin/sh", {"-c", R"(echo "100%" $HOME \ `x`)"}}},
        {R"("/opt/run" "" a""b)", AppLaunch{"/opt/run", {"", "ab"}}},
        {R"(" /opt/run "	-x)", AppLaunch{"/opt/run", {"-x"}}},
        {R"("/opt/run")", AppLaunch{"/opt/run", {}}},
        {R"("/opt/My App/a.exe" -v)", AppLaunch{"/opt/My App/a.exe", {"-v"}}},
        {R"("/opt/run" "open)", std::unexpected(std::string("Application path has a quote that is not closed"))},
        {R"("/opt/run)", std::unexpected(std::string("Application path has a quote that is not closed"))},
    };
    for (const auto& c : cases) EXPECT_EQ(split_app_path(c.path, exists), c.split) << c.path;
}

TEST(LaunchApp, RefusedBeforeAnythingStarts) {
    SimProcesses port;
    EXPECT_EQ(launch_app_action(port, " \t ").error(), "Application path is empty");
    EXPECT_EQ(launch_app_action(port, "/nonexistent/tool --x").error(),
              "Application path does not exist: /nonexistent/tool");
    EXPECT_EQ(launch_app_action(port, "notepad.exe").error(), "Application path does not exist: notepad.exe");
    EXPECT_TRUE(port.spawns().empty());
}

class LaunchAppOnPosix : public testing::Test {
protected:
    test::StandInTools tools;
    PosixProcesses port;
};

// Split after ".exe", so a folder name with a blank is no problem; the
// arguments reach the program as separate words.
TEST_F(LaunchAppOnPosix, ProgramReceivesItsArguments) {
    auto folder = tools.dir() / "My Apps";
    std::filesystem::create_directory(folder);
    tools.add_recorder("app", folder / "tool.exe");
    ASSERT_TRUE(launch_app_action(port, "  " + (folder / "tool.exe").string() + " --mode  fast 'x y' "));
    EXPECT_EQ(tools.recorded("app"), "--mode\nfast\n'x\ny'\n");
}

// A program whose path has a blank, given arguments in the list's form.
TEST_F(LaunchAppOnPosix, QuotedProgramReceivesItsArguments) {
    auto folder = tools.dir() / "My Apps";
    std::filesystem::create_directory(folder);
    tools.add_recorder("app", folder / "run");
    ASSERT_TRUE(launch_app_action(port, "\"" + (folder / "run").string() + "\" --mode \"x y\" 100%"));
    EXPECT_EQ(tools.recorded("app"), "--mode\nx y\n100%\n");
}

TEST_F(LaunchAppOnPosix, WhatCannotBeExecutedIsOpenedByTheDesktop) {
    tools.add_recorder("xdg-open");
    auto document = tools.dir() / "notes.txt";
    test::write_script(document, "", 0644);
    ASSERT_TRUE(launch_app_action(port, document.string()));
    EXPECT_EQ(tools.recorded("xdg-open"), document.string() + "\n");

    EXPECT_EQ(launch_app_action(port, document.string() + " --print").error(),
              "Failed to spawn App process: Permission denied (os error 13)");
}

TEST_F(LaunchAppOnPosix, FailedOpenerIsReported) {
    auto folder = tools.dir() / "folder";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(launch_app_action(port, folder.string()).error(),
              "Failed to spawn App process: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vl
