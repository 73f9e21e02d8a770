#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "actions/command_action.hpp"
#include "platform/linux/posix_processes.hpp"
#include "platform/runtime.hpp"
#include "platform/sim/sim_processes.hpp"

namespace vl {
namespace {

// On a runtime with one worker and no blocking thread to spare: a command
// is awaited through its descriptors.
ActionResult run_action(ProcessesPort& port, const std::string& command) {
    Runtime runtime(1, 1);
    return asio::co_spawn(runtime.io(), run_command_action(port, command), asio::use_future).get();
}

TEST(ShellCommand, OutcomeOfARealRun) {
    PosixProcesses port;
    struct Case {
        const char* command;
        std::optional<std::string> failure;
    } cases[] = {
        {"echo only to stdout; exit 0", std::nullopt},
        {"echo boom >&2; exit 1", "boom"},
        {"exit 1", "Exit code: 1"},
        {"echo not shown; exit 255", "Exit code: 255"},
        {"printf '  \\n padded \\n' >&2; exit 4", "padded"},
        {"echo '   ' >&2; exit 3", "Exit code: 3"},
        {"printf '\\377bad' >&2; exit 2", "\uFFFDbad"},
        {"read line; echo \"got[$line]\" >&2; exit 1", "got[]"},  // no input
        {"kill -s KILL $$", "Exit code: 137"},
        {"echo dying >&2; kill -s TERM $$", "dying"},
    };
    for (const auto& c : cases) {
        auto result = run_action(port, c.command);
        if (c.failure) {
            ASSERT_FALSE(result) << c.command;
            EXPECT_EQ(result.error(), *c.failure) << c.command;
        } else {
            EXPECT_TRUE(result) << c.command << ": " << result.error();
        }
    }
}

// Standard error is kept only up to its bound, and the failure text shows
// where it was cut; standard output is never kept.
TEST(ShellCommand, LongOutputsAreBounded) {
    PosixProcesses port;
    std::string kept_x(kCommandErrorKeepBytes, 'x');
    struct Case {
        std::string command;
        std::string failure;
    } cases[] = {
        {"head -c 5000000 /dev/zero | tr '\\0' x >&2; exit 1", kept_x + "\u2026"},
        {"head -c " + std::to_string(kCommandErrorKeepBytes) + " /dev/zero | tr '\\0' x >&2; exit 1", kept_x},
        // The bound falls inside a two-byte character, which is dropped whole.
        {"printf y >&2; yes \u00e9 | tr -d '\\n' | head -c 100000 >&2; exit 1",
         "y" + [] {
             std::string s;
             while (s.size() + 2 <= kCommandErrorKeepBytes - 1) s += "\u00e9";
             return s;
         }() + "\u2026"},
        {"head -c 20000000 /dev/zero; echo short >&2; exit 2", "short"},
    };
    for (const auto& c : cases) {
        auto result = run_action(port, c.command);
        ASSERT_FALSE(result) << c.command;
        EXPECT_EQ(result.error(), c.failure) << c.command;
    }
}

TEST(CommandAction, TrimmedCommandIsOneShellArgument) {
    SimProcesses port;
    EXPECT_TRUE(run_action(port, "  echo $HOME; ls \"a b\"\n"));
    EXPECT_EQ(run_action(port, " \t\n").error(), "Command value is empty");
    auto spawns = port.spawns();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].command, (ProcessCommand{"/bin/sh", {"-c", "echo $HOME; ls \"a b\""}, ProgramLookup::as_given}));
    EXPECT_EQ(spawns[0].time_limit, std::nullopt);
}

TEST(CommandAction, FailuresToRun) {
    SimProcesses no_shell(SimProcessesOptions{.spawn_error = 2});
    EXPECT_EQ(run_action(no_shell, "true").error(), "Failed to spawn shell: No such file or directory (os error 2)");

    struct Throwing final : ProcessesPort {
        SpawnResult spawn_detached(const ProcessCommand&) override { return 1; }
        boost::asio::awaitable<RunResult> run_captured(const CaptureRequest&, OutputSink&, OutputSink&) override {
            throw std::runtime_error("worker lost");
            co_return RunResult{};
        }
    } throwing;
    EXPECT_EQ(run_action(throwing, "true").error(), "Shell task join error: worker lost");
}

}  // namespace
}  // namespace vl
