#include <gtest/gtest.h>

#include "platform/processes_test_tools.hpp"
#include "platform/sim/sim_processes.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

using test::capture;

TEST(SimProcesses, OptionsFromKnobs) {
    auto defaults = SimProcesses::options_from_knobs("");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->spawn_error, 0);
    EXPECT_EQ(defaults->exit_code, 0);
    EXPECT_FALSE(defaults->time_out);

    auto set = SimProcesses::options_from_knobs("spawn_error=13; exit=2; signal=9; stdout=42 %; stderr=bad; time_out=1");
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(set->spawn_error, 13);
    EXPECT_EQ(set->exit_code, 2);
    EXPECT_EQ(set->signal, 9);
    EXPECT_EQ(set->out, "42 %");
    EXPECT_EQ(set->err, "bad");
    EXPECT_TRUE(set->time_out);

    struct Case {
        const char* knobs;
        const char* error;
    } refused[] = {
        {"exitcode=1", "VELMORA_SIM_PROCESSES: unknown knob exitcode"},
        {"exit=-1", "VELMORA_SIM_PROCESSES: knob exit: '-1' is not a valid number"},
        {"spawn_error=99999999999", "VELMORA_SIM_PROCESSES: knob spawn_error is too large"},
        {"time_out=yes", "VELMORA_SIM_PROCESSES: knob time_out: 'yes' is not 0 or 1"},
        {"exit", "VELMORA_SIM_PROCESSES: knob 'exit' is not of the form key=value"},
    };
    for (const auto& c : refused) {
        auto options = SimProcesses::options_from_knobs(c.knobs);
        ASSERT_FALSE(options) << c.knobs;
        EXPECT_EQ(options.error(), c.error);
    }
}

TEST(SimProcesses, RecordsEveryStartAndAnswersAsScripted) {
    SimProcesses port(SimProcessesOptions{.exit_code = 1, .err = "oops", .time_out = true});
    ProcessCommand opener{"xdg-open", {"https://example.com"}, ProgramLookup::search_path};
    ProcessCommand shell{"/bin/sh", {"-c", "false"}, ProgramLookup::as_given};

    EXPECT_TRUE(port.spawn_detached(opener));
    auto unlimited = capture(port, shell, std::nullopt);
    ASSERT_TRUE(unlimited.run);
    EXPECT_EQ(unlimited.run->code, 1);
    EXPECT_EQ(unlimited.err, "oops");
    auto limited = capture(port, shell, 5000ms, RunEnd::program_ended).run;
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().kind, RunFailureKind::timed_out);

    auto spawns = port.spawns();
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0].command, opener);
    EXPECT_TRUE(spawns[0].detached);
    EXPECT_EQ(spawns[1].command, shell);
    EXPECT_FALSE(spawns[1].detached);
    EXPECT_EQ(spawns[2].time_limit, 5000ms);
    EXPECT_EQ(spawns[1].end, RunEnd::outputs_closed);
    EXPECT_EQ(spawns[2].end, RunEnd::program_ended);
}

TEST(SimProcesses, ScriptedFailuresAndSignals) {
    SimProcesses failing(SimProcessesOptions{.spawn_error = 2});
    auto spawned = failing.spawn_detached(ProcessCommand{"x", {}, ProgramLookup::search_path});
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().os_code, 2);
    EXPECT_EQ(spawned.error().text, "No such file or directory (os error 2)");
    auto run = capture(failing, ProcessCommand{"x", {}, ProgramLookup::search_path}, std::nullopt).run;
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind, RunFailureKind::spawn);
    EXPECT_EQ(failing.spawns().size(), 2u);

    SimProcesses killed(SimProcessesOptions{.signal = 9});
    auto ended = capture(killed, ProcessCommand{"x", {}, ProgramLookup::search_path}, std::nullopt).run;
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->signal, 9);
    EXPECT_FALSE(ended->succeeded());
}

}  // namespace
}  // namespace vl
