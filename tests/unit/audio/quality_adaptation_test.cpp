#include "audio/quality_adaptation.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

using namespace std::chrono_literals;

ReceiverReport report(std::uint16_t r0, std::uint16_t r1, std::uint16_t r2, std::uint16_t r3, std::uint16_t r4) {
    return ReceiverReport{{r0, r1, r2, r3, r4}};
}

TEST(QualityAdaptation, MergingReports) {
    std::optional<ReceiverReport> aggregate;
    merge_receiver_report(aggregate, report(50, 200, 1, 65000, 10));
    EXPECT_EQ(aggregate, report(50, 200, 1, 65000, 10));
    merge_receiver_report(aggregate, report(30, 180, 2, 1000, 20));
    EXPECT_EQ(aggregate, report(50, 180, 3, 65535, 30));
    merge_receiver_report(aggregate, report(70, 5, 0, 0, 0));
    EXPECT_EQ(aggregate, report(70, 5, 3, 65535, 30));
}

TEST(QualityAdaptation, TickClasses) {
    struct Case {
        const char* name;
        std::optional<ReceiverReport> report;
        bool slow, lagged;
        TickClass want;
    };
    const Case cases[] = {
        {"no report", std::nullopt, false, false, TickClass::neutral},
        {"slow send beats a good report", report(10, 100, 0, 0, 50), true, false, TickClass::bad},
        {"overrun", std::nullopt, false, true, TickClass::bad},
        {"nothing counted", report(10, 100, 5, 0, 0), false, false, TickClass::neutral},
        {"low r0, no loss", report(39, 0, 0, 0, 50), false, false, TickClass::good},
        {"low r0, 1 % loss", report(20, 0, 0, 1, 99), false, false, TickClass::neutral},
        {"low r0, 5 % loss", report(20, 0, 0, 5, 95), false, false, TickClass::bad},
        {"low r0, r2 set", report(20, 0, 1, 0, 50), false, false, TickClass::bad},
        {"mid r0, r1 above four times", report(40, 161, 0, 0, 50), false, false, TickClass::good},
        {"mid r0, r1 at four times", report(40, 160, 0, 0, 50), false, false, TickClass::neutral},
        {"mid r0, r1 small is not bad", report(119, 10, 0, 0, 50), false, false, TickClass::neutral},
        {"mid r0, 4 % loss", report(100, 1000, 0, 4, 96), false, false, TickClass::neutral},
        {"high r0, r1 below twice", report(120, 239, 0, 0, 50), false, false, TickClass::bad},
        {"high r0, r1 at twice", report(120, 240, 0, 0, 50), false, false, TickClass::neutral},
        {"high r0, r1 above four times", report(120, 481, 0, 0, 50), false, false, TickClass::good},
        {"high r0, r2 set", report(200, 5000, 1, 0, 50), false, false, TickClass::bad},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_tick(c.report, c.slow, c.lagged), c.want) << c.name;
}

// One tick of a scripted run and what it must produce.
struct Tick {
    std::optional<ReceiverReport> report;
    bool slow = false;
    bool over_udp = false;
    int level = 0;                            // after the tick
    std::optional<StreamFormat> announce = {};  // the stream-format frame, if one is sent
    std::string line = {};
    std::optional<std::uint8_t> loss = {};    // expected loss applied, if settings change
};

const auto kGood = report(10, 0, 0, 0, 50);
const auto kBad = report(10, 0, 1, 0, 50);

void run_script(const char* name, bool mono, std::uint8_t start, const std::vector<Tick>& ticks) {
    AdaptationState state;
    state.level = start;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const Tick& t = ticks[i];
        LevelDecision d = adapt_level(state, t.report, t.slow, false, mono, t.over_udp);
        std::string where = std::string(name) + ", tick " + std::to_string(i + 1);
        EXPECT_EQ(state.level, t.level) << where;
        EXPECT_EQ(d.announce, t.announce) << where;
        EXPECT_EQ(d.line, t.line) << where;
        if (t.loss) {
            ASSERT_TRUE(d.settings) << where;
            EXPECT_EQ(*d.settings, opus_preset(mono, state.level)) << where;
            EXPECT_EQ(d.loss, *t.loss) << where;
        } else if (t.level == (i == 0 ? start : ticks[i - 1].level)) {
            EXPECT_FALSE(d.settings) << where;
        }
    }
}

std::vector<Tick> repeat(Tick t, int n) { return std::vector<Tick>(n, t); }

std::vector<Tick> operator+(std::vector<Tick> a, const std::vector<Tick>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(QualityAdaptation, EarlyRecoveryFromLevelOne) {
    run_script("level 1", false, 1,
               {{kGood, false, false, 1}, {kGood, false, false, 1},
                {kGood, false, false, 0, StreamFormat{0, 2, 20, 0, 128000}, "level 1 -> 0", 0}});
}

TEST(QualityAdaptation, AfterTheFirstChangeThirtyGoodTicks) {
    Tick good{kGood, false, false, 1};
    auto ticks = std::vector<Tick>{{kGood, false, false, 2}, {kGood, false, false, 2},
                                   {kGood, false, false, 1, StreamFormat{1, 2, 20, 0, 96000}, "level 2 -> 1", 0}} +
                 repeat(good, 29) +
                 std::vector<Tick>{{kGood, false, false, 0, StreamFormat{0, 2, 20, 0, 128000}, "level 1 -> 0", 0}};
    run_script("level 2", false, 2, ticks);
}

TEST(QualityAdaptation, EarlyRuleEndsAfterSixTicks) {
    // Six neutral ticks, then three good ones change nothing.
    Tick neutral{std::nullopt, false, false, 1};
    run_script("late", false, 1, repeat(neutral, 6) + repeat(Tick{kGood, false, false, 1}, 3));
}

TEST(QualityAdaptation, BadTicks) {
    run_script("one bad between good ones resets the good count", false, 1,
               {{kGood, false, false, 1}, {kGood, false, false, 1}, {kBad, false, false, 1},
                {kGood, false, false, 1}, {kGood, false, false, 1},
                {kGood, false, false, 0, StreamFormat{0, 2, 20, 0, 128000}, "level 1 -> 0", 0}});
    run_script("two bad at level 0", false, 0,
               {{kBad, false, false, 0}, {std::nullopt, true, false, 1, StreamFormat{1, 2, 20, 0, 96000}, "level 0 -> 1", 0}});
    run_script("mono stream down to level 3", true, 2,
               {{kBad, false, false, 2}, {kBad, false, false, 3, StreamFormat{3, 1, 40, 0, 28000}, "level 2 -> 3", 0}});
}

TEST(QualityAdaptation, StrugglingAtLevelThree) {
    Tick bad{kBad, false, false, 3};
    auto ticks = repeat(bad, 4) +
                 std::vector<Tick>{{kBad, false, false, 3, StreamFormat{3, 1, 40, 2, 28000}, "level 3 -> 3 (struggling)"},
                                   bad,  // still struggling: nothing new to say
                                   {kGood, false, false, 3, StreamFormat{3, 1, 40, 0, 28000}, "level 3 -> 3"}};
    run_script("struggling", false, 3, ticks);
}

TEST(QualityAdaptation, LossProtectionOnlyOverUdp) {
    auto one_percent = report(20, 0, 0, 1, 99);
    run_script("1 % over udp", false, 1,
               {{one_percent, false, true, 1, StreamFormat{1, 2, 20, 1, 96000}, "level 1 -> 1", 1},
                {one_percent, false, true, 1},
                // Back on TCP: no expected loss, the flag goes.
                {one_percent, false, false, 1, StreamFormat{1, 2, 20, 0, 96000}, "level 1 -> 1", 0}});
    run_script("1 % over tcp", false, 1, {{one_percent, false, false, 1}});
    run_script("60 % over udp", false, 0,
               {{report(20, 0, 0, 60, 40), false, true, 0, StreamFormat{0, 2, 20, 1, 128000}, "level 0 -> 0", 60}});
    // Without a report the last loss is kept.
    run_script("kept loss", false, 0,
               {{report(20, 0, 0, 3, 97), false, false, 0}, {std::nullopt, false, true, 0, StreamFormat{0, 2, 20, 1, 128000}, "level 0 -> 0", 3}});
}

TEST(QualityAdaptation, Complexity) {
    AdaptationState state;
    // 0.3 s of encoding for 1 s of audio at 48000 Hz.
    EXPECT_EQ(adapt_complexity(state, 300ms, 48000, 48000), std::optional<std::uint8_t>(6));
    for (int i = 1; i < 30; ++i) ASSERT_EQ(adapt_complexity(state, 10ms, 48000, 48000), std::nullopt) << i;
    EXPECT_EQ(adapt_complexity(state, 10ms, 48000, 48000), std::optional<std::uint8_t>(7));
    for (int i = 1; i < 30; ++i) ASSERT_EQ(adapt_complexity(state, 10ms, 48000, 48000), std::nullopt);
    // A middling tick restarts the calm count.
    EXPECT_EQ(adapt_complexity(state, 100ms, 48000, 48000), std::nullopt);
    for (int i = 1; i < 30; ++i) ASSERT_EQ(adapt_complexity(state, 10ms, 48000, 48000), std::nullopt);
    EXPECT_EQ(adapt_complexity(state, 10ms, 48000, 48000), std::optional<std::uint8_t>(8));
    // Nothing encoded: nothing happens.
    EXPECT_EQ(adapt_complexity(state, 900ms, 0, 48000), std::nullopt);
    EXPECT_EQ(state.complexity, 8);
    // Heavy ticks go down to 0 and stay there; calm ones stop at 9.
    for (std::uint8_t want : {5, 2, 0}) EXPECT_EQ(adapt_complexity(state, 1s, 48000, 48000), want);
    EXPECT_EQ(adapt_complexity(state, 1s, 48000, 48000), std::nullopt);
    state.complexity = 9;
    for (int i = 0; i < 60; ++i) ASSERT_EQ(adapt_complexity(state, 0ms, 48000, 48000), std::nullopt);
}

}  // namespace
}  // namespace vl
