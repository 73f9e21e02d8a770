#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/linux/posix_processes.hpp"
#include "platform/processes_test_tools.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;

using namespace std::chrono_literals;
using test::eventually;
using test::KeepAll;
using test::file_text;
using test::write_script;

ProcessCommand sh(std::string script, std::vector<std::string> args = {}) {
    ProcessCommand command{"/bin/sh", {"-c", std::move(script), "sh"}, ProgramLookup::as_given};
    command.args.insert(command.args.end(), args.begin(), args.end());
    return command;
}

// Ended and collected by the reaper, so no zombie is left: waitid with
// WNOWAIT (which collects nothing itself) finds no such child.
bool reaped(int pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

bool gone_or_zombie(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    return close != std::string::npos && text.compare(close + 2, 1, "Z") == 0;
}

// Zombies among this process's own children, from /proc.
int zombie_children() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        if (state == "Z" && parent == ::getpid()) ++count;
    }
    return count;
}

class PosixProcessesTest : public testing::Test {
protected:
    // As in the program: a child must not inherit the ignored SIGPIPE.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    test::Captured capture(ProcessCommand command, std::optional<std::chrono::milliseconds> limit,
                           RunEnd end = RunEnd::outputs_closed) {
        return test::capture(port, std::move(command), limit, end);
    }

    PosixProcesses port;
};

TEST_F(PosixProcessesTest, CapturedRunsReportOutputsAndHowTheyEnded) {
    struct Case {
        const char* script;
        int code;
        std::optional<int> signal;
        const char* out;
        const char* err;
    } cases[] = {
        {"printf out; printf err >&2; exit 3", 3, std::nullopt, "out", "err"},
        {"echo fine", 0, std::nullopt, "fine\n", ""},
        {"cat; echo end", 0, std::nullopt, "end\n", ""},  // no input: cat ends at once
        {"kill -s TERM $$", 0, SIGTERM, "", ""},
        {"kill -s PIPE $$; exit 3", 0, SIGPIPE, "", ""},
    };
    for (const auto& c : cases) {
        auto [run, out, err] = capture(sh(c.script), std::nullopt);
        ASSERT_TRUE(run) << c.script << ": " << run.error().text;
        EXPECT_EQ(run->code, c.code) << c.script;
        EXPECT_EQ(run->signal, c.signal) << c.script;
        EXPECT_EQ(out, c.out) << c.script;
        EXPECT_EQ(err, c.err) << c.script;
    }
}

// Both pipes are drained together, so a child that fills one while we wait
// on the other cannot stall.
TEST_F(PosixProcessesTest, LargeOutputsOnBothStreams) {
    auto [run, out, err] = capture(sh("head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"), 10s);
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(out.size(), 300000u);
    EXPECT_EQ(err.size(), 200000u);
}

TEST_F(PosixProcessesTest, ArgumentsArriveUnchanged) {
    auto captured = capture(sh(R"(printf '%s|' "$@")", {"a b", "", "\"q\"", "$(id)", ";", "*"}), std::nullopt);
    ASSERT_TRUE(captured.run);
    EXPECT_EQ(captured.out, "a b||\"q\"|$(id)|;|*|");
}

// Descriptors that the program opened without close-on-exec still stay out
// of every child; only 0, 1 and 2 arrive.
TEST_F(PosixProcessesTest, ChildrenInheritOnlyTheStandardStreams) {
    int leaked_pipe[2];
    ASSERT_EQ(::pipe(leaked_pipe), 0);
    ASSERT_EQ(::dup2(leaked_pipe[0], 37), 37);
    int leaked_file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked_file, 0);
    std::vector<std::string> probes = {"1", "37", std::to_string(leaked_pipe[1]), std::to_string(leaked_file)};
    const std::string list_open = R"(for n; do [ -e /proc/$$/fd/$n ] && echo $n; done; :)";

    auto captured = capture(sh(list_open, probes), std::nullopt);
    ASSERT_TRUE(captured.run);
    EXPECT_EQ(captured.out, "1\n");

    TempDir dir;
    auto listing = dir.path() / "open.txt";
    auto detached = sh(R"(out=$1; shift; for n; do [ -e /proc/$$/fd/$n ] && echo $n; done > "$out.part"; mv "$out.part" "$out")",
                       {listing.string()});
    detached.args.insert(detached.args.end(), probes.begin(), probes.end());
    ASSERT_TRUE(port.spawn_detached(detached));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(listing); }));
    EXPECT_EQ(file_text(listing), "1\n");

    for (int fd : {leaked_pipe[0], leaked_pipe[1], 37, leaked_file}) ::close(fd);
}

TEST_F(PosixProcessesTest, DetachedChildrenAreReapedAndLeadTheirOwnGroup) {
    auto pid = port.spawn_detached(sh("sleep 0.2"));
    ASSERT_TRUE(pid) << pid.error().text;
    EXPECT_EQ(::getpgid(*pid), *pid);
    EXPECT_TRUE(eventually([&] { return reaped(*pid); }));

    auto quick = port.spawn_detached(ProcessCommand{"/bin/true", {}, ProgramLookup::as_given});
    ASSERT_TRUE(quick);
    EXPECT_TRUE(eventually([&] { return reaped(*quick); }));
}

// A run past its limit ends with its whole group: the background child that
// holds the output open, and one that writes without pause.
TEST_F(PosixProcessesTest, TimeLimitEndsTheWholeProcessGroup) {
    TempDir dir;
    auto pid_file = dir.path() / "background.pid";
    auto run = capture(sh(R"(sleep 30 & echo $! > "$1"; exit 0)", {pid_file.string()}), 300ms).run;
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind, RunFailureKind::timed_out);
    int background = std::stoi(file_text(pid_file));
    EXPECT_TRUE(eventually([&] { return gone_or_zombie(background); }));

    auto chatty = capture(sh("while :; do echo x; done"), 300ms).run;
    ASSERT_FALSE(chatty);
    EXPECT_EQ(chatty.error().kind, RunFailureKind::timed_out);
    auto endless = capture(sh("yes"), 300ms, RunEnd::program_ended).run;
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error().kind, RunFailureKind::timed_out);
    EXPECT_EQ(zombie_children(), 0);
}

// How a run ends: once its outputs are closed (a background child that keeps
// them open is waited for), or as soon as its program has ended (what the
// outputs hold then is taken, and the rest of the group is ended).
TEST_F(PosixProcessesTest, RunEndsWhenOutputsCloseOrWhenTheProgramEnds) {
    struct Case {
        const char* script;
        RunEnd end;
        const char* out;
    } cases[] = {
        {"(sleep 0.3; echo late) & echo early", RunEnd::outputs_closed, "early\nlate\n"},
        {"(sleep 0.3; echo late) & echo early", RunEnd::program_ended, "early\n"},
        {"sleep 1000 & echo v", RunEnd::program_ended, "v\n"},
        {"head -c 3000000 /dev/zero | tr '\\0' x; echo", RunEnd::program_ended, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto pid_file = dir.path() / "group";
        auto script = std::string("echo $$ > \"$1\"; ") + c.script;
        auto [run, out, err] = capture(sh(script, {pid_file.string()}), 20s, c.end);
        ASSERT_TRUE(run) << c.script << ": " << run.error().text;
        EXPECT_TRUE(run->succeeded()) << c.script;
        if (c.out) {
            EXPECT_EQ(out, c.out) << c.script;
        } else {
            EXPECT_EQ(out, std::string(3000000, 'x') + "\n") << c.script;
        }
        if (c.end == RunEnd::program_ended) {
            int group = std::stoi(file_text(pid_file));
            EXPECT_TRUE(eventually([&] { return ::kill(-group, 0) != 0; })) << c.script << ": the group lives on";
        }
    }
    EXPECT_EQ(zombie_children(), 0);
}

// Children are awaited through their descriptors: on one thread, a run that
// waits for a second run's file ends, which it could not if the first run
// held the thread.
TEST_F(PosixProcessesTest, RunsProceedTogetherOnOneThread) {
    TempDir dir;
    auto flag = dir.path() / "flag";
    asio::io_context io;
    KeepAll out[2];
    KeepAll err[2];
    CaptureRequest waiter{sh(R"(while [ ! -e "$1" ]; do sleep 0.01; done; echo seen)", {flag.string()}), 10s};
    CaptureRequest maker{sh(R"(sleep 0.2; touch "$1")", {flag.string()}), 10s};
    auto first = asio::co_spawn(io, port.run_captured(waiter, out[0], err[0]), asio::use_future);
    auto second = asio::co_spawn(io, port.run_captured(maker, out[1], err[1]), asio::use_future);
    io.run();
    auto waited = first.get();
    ASSERT_TRUE(waited) << waited.error().text;
    EXPECT_EQ(out[0].text, "seen\n");
    EXPECT_TRUE(second.get());
}

// Beyond its bound of runs at once a run fails to start; a place that comes
// free is taken again.
TEST(PosixProcessesBound, RunsAtOnceAreBounded) {
    PosixProcesses port(2);
    asio::io_context io;
    KeepAll out[4];
    KeepAll err[4];
    CaptureRequest slow{sh("sleep 0.3"), 10s};
    CaptureRequest quick{sh("echo ok"), 10s};
    auto first = asio::co_spawn(io, port.run_captured(slow, out[0], err[0]), asio::use_future);
    auto second = asio::co_spawn(io, port.run_captured(slow, out[1], err[1]), asio::use_future);
    auto third = asio::co_spawn(io, port.run_captured(quick, out[2], err[2]), asio::use_future);
    io.run();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    auto refused = third.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, RunFailureKind::spawn);
    EXPECT_EQ(refused.error().text, "too many programs running (2)");
    auto again = test::capture(port, sh("echo ok"), 10s);
    ASSERT_TRUE(again.run) << again.run.error().text;
    EXPECT_EQ(again.out, "ok\n");
}

TEST_F(PosixProcessesTest, StartFailuresCarryTheSystemText) {
    TempDir dir;
    auto document = dir.path() / "notes.txt";
    write_script(document, "exit 0", 0644);

    auto missing = port.spawn_detached(ProcessCommand{(dir.path() / "absent").string(), {}, ProgramLookup::as_given});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_code, ENOENT);
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

    auto not_executable = port.spawn_detached(ProcessCommand{document.string(), {}, ProgramLookup::as_given});
    ASSERT_FALSE(not_executable);
    EXPECT_EQ(not_executable.error().os_code, EACCES);
    EXPECT_EQ(not_executable.error().text, "Permission denied (os error 13)");

    auto run = capture(ProcessCommand{document.string(), {}, ProgramLookup::as_given}, std::nullopt).run;
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind, RunFailureKind::spawn);
    EXPECT_EQ(run.error().text, "Permission denied (os error 13)");
}

// A bare name is looked up on PATH only when asked; as given it names a file
// of the working folder.
TEST_F(PosixProcessesTest, ProgramLookup) {
    test::StandInTools tools;
    write_script(tools.bin() / "velmora-probe", "echo found \"$@\"");

    auto searched = capture(ProcessCommand{"velmora-probe", {"x"}, ProgramLookup::search_path}, std::nullopt);
    ASSERT_TRUE(searched.run) << searched.run.error().text;
    EXPECT_EQ(searched.out, "found x\n");
    auto as_given = capture(ProcessCommand{"velmora-probe", {}, ProgramLookup::as_given}, std::nullopt).run;
    ASSERT_FALSE(as_given);
    EXPECT_EQ(as_given.error().text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vl
