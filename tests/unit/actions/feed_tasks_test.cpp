#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "test_app.hpp"
#include "actions/custom_data_feed.hpp"
#include "actions/metrics_feed.hpp"
#include "platform/sim/sim_processes.hpp"
#include "platform/sim/sim_sysinfo.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

// The pads' messages once at least `count` have arrived (5 s at most).
std::vector<Json> wait_for_messages(TestApp& a, std::size_t count) {
    std::vector<Json> got;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (const auto& text : a.pad_messages()) got.push_back(Json::parse(text));
        if (got.size() < count) std::this_thread::sleep_for(10ms);
    }
    return got;
}

TEST(MetricUpdate, PayloadWidensSinglePrecisionFigures) {
    EXPECT_EQ(dump_compact(metric_update_payload(0.3f, 100.0f)), R"({"cpu_percent":0.30000001192092896,"ram_percent":100.0})");
    EXPECT_EQ(dump_compact(metric_update_payload(std::nanf(""), 0.0f)), R"({"cpu_percent":null,"ram_percent":0.0})");
}

TEST(MetricsTask, FirstSampleFromTheSystemInformationPort) {
    TestApp a;
    a.ports.sysinfo = std::make_unique<SimSystemInfo>(SimSystemInfoOptions{.cpu_percent = 12.5, .ram_percent = 25});
    boost::asio::co_spawn(a.runtime.executor(), metrics_task(a.app, a.config_dir()), boost::asio::detached);
    auto messages = wait_for_messages(a, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (Json{{"type", "metric_update"}, {"payload", {{"cpu_percent", 12.5}, {"ram_percent", 25.0}}}}));
}

TEST(CustomDataTask, ReadsThroughTheShellWithAFiveSecondLimit) {
    TestApp a;
    auto processes = std::make_unique<SimProcesses>(SimProcessesOptions{.exit_code = 1, .out = "\n  42 % \nmore", .err = "x"});
    SimProcesses& recorded = *processes;
    a.ports.processes = std::move(processes);
    Json layout = {{"buttons",
                    {{{"id", "cpu-temp"}, {"buttonKind", "custom"}, {"customConfig", {{"readCommand", "  sensors | head -1 "}}}}}}};
    ASSERT_TRUE(write_file_in_place(a.config_dir() / "layout.json", dump_pretty(layout)));
    ClientGuard pad = a.link.clients.register_client("10.0.0.5:5000", 1);
    boost::asio::co_spawn(a.runtime.executor(), custom_data_task(a.app, a.config_dir()), boost::asio::detached);
    auto messages = wait_for_messages(a, 1);
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], (Json{{"type", "custom_value"}, {"payload", {{"id", "cpu-temp"}, {"value", "42 %"}}}}));
    auto spawns = recorded.spawns();
    ASSERT_GE(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].command, (ProcessCommand{"/bin/sh", {"-c", "sensors | head -1"}, ProgramLookup::as_given}));
    EXPECT_FALSE(spawns[0].detached);
    EXPECT_EQ(spawns[0].time_limit, 5000ms);
}

TEST(SimSystemInfo, FixedLoadsFromKnobs) {
    auto defaults = SimSystemInfo::options_from_knobs("");
    ASSERT_TRUE(defaults);
    SimSystemInfo port(*SimSystemInfo::options_from_knobs("cpu=37.5; ram=62.5"));
    auto before = port.cpu_times();
    auto after = port.cpu_times();
    EXPECT_FLOAT_EQ(cpu_busy_percent(*before, *after), 37.5f);
    EXPECT_FLOAT_EQ(memory_load_percent(*port.memory()), 62.5f);
    SimSystemInfo fallback(*defaults);
    EXPECT_FLOAT_EQ(memory_load_percent(*fallback.memory()), 50.0f);
    struct Case {
        const char* knobs;
        const char* error;
    } refused[] = {
        {"cpu=101", "VELMORA_SIM_SYSINFO: knob cpu: '101' is not from 0 to 100"},
        {"ram=-1", "VELMORA_SIM_SYSINFO: knob ram: '-1' is not from 0 to 100"},
        {"ram=nan", "VELMORA_SIM_SYSINFO: knob ram: 'nan' is not from 0 to 100"},
        {"gpu=5", "VELMORA_SIM_SYSINFO: unknown knob gpu"},
    };
    for (const auto& c : refused) {
        auto options = SimSystemInfo::options_from_knobs(c.knobs);
        ASSERT_FALSE(options) << c.knobs;
        EXPECT_EQ(options.error(), c.error);
    }
}

}  // namespace
}  // namespace vl
