#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_commands.hpp"
#include "audio/pc_volume_report.hpp"
#include "test_app.hpp"

namespace vl {
namespace {

// "+" sent, "-" not sent, one character per tick.
std::string run_ticks(const std::vector<PcVolume>& ticks) {
    PcVolumeRules rules;
    std::string out;
    for (const auto& tick : ticks) out += rules.tick(tick) ? '+' : '-';
    return out;
}

std::vector<PcVolume> repeat(PcVolume volume, int count) { return std::vector<PcVolume>(count, volume); }

std::vector<PcVolume> operator+(std::vector<PcVolume> a, const std::vector<PcVolume>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PcVolumeRules, ChangesAndTheRepeatOverSequencesOfTicks) {
    const PcVolume half{0.5f, false};
    const PcVolume half_muted{0.5f, true};
    const PcVolume nudged{std::nextafter(0.5f, 1.0f), false};
    struct Case {
        const char* name;
        std::vector<PcVolume> ticks;
        std::string expected;
    } cases[] = {
        {"first tick sends, then every sixth", repeat(half, 13), "+-----+-----+"},
        {"muting alone sends at the next tick", repeat(half, 2) + repeat(half_muted, 2), "+-+-"},
        {"the smallest change of the value counts", repeat(half, 2) + repeat(nudged, 1), "+-+"},
        {"a change restarts the count", repeat(half, 3) + repeat(half_muted, 7), "+--+-----+"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_ticks(c.ticks), c.expected) << c.name;
}

TEST(PcVolumeRules, ForgettingMakesTheNextTickSend) {
    PcVolumeRules rules;
    EXPECT_TRUE(rules.tick({0.25f, false}));
    EXPECT_FALSE(rules.tick({0.25f, false}));
    rules.forget();
    EXPECT_TRUE(rules.tick({0.25f, false}));
}

TEST(PcVolumeSnapshot, NoneWhileUnsetAndTheWidenedValueOtherwise) {
    EndpointVolumeCells cells;
    EXPECT_FALSE(pc_volume_snapshot(cells));
    cells.store(0.3f, true);
    auto snapshot = pc_volume_snapshot(cells);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(pc_volume_payload(*snapshot).dump(), R"({"muted":true,"volume":0.30000001192092896})");
    cells.clear_volume();
    EXPECT_FALSE(pc_volume_snapshot(cells));
}

TEST(AudioCommands, BroadcastWhatTheDashboardAsks) {
    struct Case {
        const char* command;
        Json args;
        std::string broadcast;  // empty: refused, nothing sent
    } cases[] = {
        {"set_audio_output", {{"clientId", "pad-1"}, {"outputId", "speaker"}},
         R"({"type":"set_audio_output","payload":{"clientId":"pad-1","outputId":"speaker"}})"},
        {"set_audio_output", {{"clientId", "pad-1"}}, ""},
        {"set_audio_target", {{"clientId", ""}}, R"({"type":"audio_target","payload":{"clientId":""}})"},
        {"set_audio_target", {{"clientId", 7}}, ""},
        {"set_audio_volume", {{"clientId", "p"}, {"volume", 5}},
         R"({"type":"set_audio_volume","payload":{"clientId":"p","volume":3.0}})"},
        {"set_audio_volume", {{"clientId", "p"}, {"volume", -1}},
         R"({"type":"set_audio_volume","payload":{"clientId":"p","volume":0.0}})"},
        {"set_audio_volume", {{"clientId", "p"}, {"volume", 1.5}, {"sync", nullptr}, {"boost", nullptr}},
         R"({"type":"set_audio_volume","payload":{"clientId":"p","volume":1.5}})"},
        {"set_audio_volume", {{"clientId", "p"}, {"sync", true}, {"boost", false}},
         R"({"type":"set_audio_volume","payload":{"boost":false,"clientId":"p","sync":true}})"},
        {"set_audio_volume", {{"volume", 1}}, ""},
        {"set_audio_volume", {{"clientId", "p"}, {"sync", "yes"}}, ""},
    };
    auto runtime_body = [](std::string_view name) {
        for (const IpcCommand& command : audio_ipc_commands()) {
            if (command.name == name) return command.runtime;
        }
        return RuntimeCommand{};
    };
    TestApp t;
    for (const auto& c : cases) {
        RuntimeCommand body = runtime_body(c.command);
        ASSERT_NE(body, nullptr) << c.command;
        IpcOutcome outcome = t.run(body(t.app, IpcArgs(c.command, c.args)));
        auto sent = t.pad_messages();
        if (c.broadcast.empty()) {
            EXPECT_TRUE(sent.empty()) << c.args.dump();
            EXPECT_TRUE((outcome.status == IpcOutcome::Status::err)) << c.args.dump();
        } else {
            EXPECT_EQ(sent, std::vector<std::string>{c.broadcast}) << c.args.dump();
            EXPECT_FALSE((outcome.status == IpcOutcome::Status::err)) << c.args.dump();
        }
    }
}

}  // namespace
}  // namespace vl
