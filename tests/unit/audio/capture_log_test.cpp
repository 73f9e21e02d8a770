#include "audio/capture_log.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

TEST(CaptureErrorLog, OneLineASecondCarryingTheRunningCount) {
    CaptureErrorLog log;
    Instant t0{};
    struct Step {
        std::chrono::milliseconds at;
        int errors;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {0ms, 20, {"capture error: x (1 so far)"}},
        {999ms, 1, {}},
        {1000ms, 3, {"capture error: x (22 so far)"}},
        {3500ms, 1, {"capture error: x (25 so far)"}},
    };
    for (const auto& step : steps) {
        std::vector<std::string> lines;
        for (int i = 0; i < step.errors; ++i) {
            if (auto line = log.count("x", t0 + step.at)) lines.push_back(*line);
        }
        EXPECT_EQ(lines, step.lines) << "at " << step.at.count() << " ms";
    }
    log.reset_count();
    EXPECT_EQ(log.count("again", t0 + 5s), "capture error: again (1 so far)");
}

// Feeds `per_second` discontinuities in each of `seconds` windows, starting
// at `from`; the seconds at which a warning came and its gap count.
std::vector<std::pair<int, std::uint32_t>> feed(GlitchWindow& w, Instant from, int seconds, int per_second) {
    std::vector<std::pair<int, std::uint32_t>> warnings;
    for (int s = 1; s <= seconds; ++s) {
        for (int i = 0; i < per_second; ++i) w.on_packet(true);
        if (auto gaps = w.after_drain(from + std::chrono::seconds(s))) warnings.emplace_back(s, *gaps);
    }
    return warnings;
}

TEST(GlitchWindow, WarnsAfterThreeBadSecondsThenNoMoreThanEveryThirtySeconds) {
    Instant t0{};
    GlitchWindow w(t0);
    w.on_packet(true);  // the first packet after opening never counts
    auto warnings = feed(w, t0, 40, 25);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], (std::pair<int, std::uint32_t>{3, 25}));
    EXPECT_EQ(warnings[1], (std::pair<int, std::uint32_t>{33, 25}));
}

TEST(GlitchWindow, ABetterSecondStartsTheCountAgain) {
    Instant t0{};
    GlitchWindow w(t0);
    w.on_packet(false);
    EXPECT_TRUE(feed(w, t0, 2, 20).empty());
    EXPECT_TRUE(feed(w, t0 + 2s, 1, 19).empty());  // below 20: the run is broken
    auto warnings = feed(w, t0 + 3s, 3, 20);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, 3);
    // Packets within a window do not close it before a second has passed.
    GlitchWindow early(t0);
    for (int i = 0; i < 100; ++i) early.on_packet(true);
    EXPECT_FALSE(early.after_drain(t0 + 999ms));
}

TEST(GlitchWindow, WarningTextNamesTheSoundSystem) {
    EXPECT_EQ(glitch_warning_text("PipeWire", 25),
              "PipeWire output device is glitching (25 gaps/s): audio is broken at the source, switch the default "
              "output device");
}

}  // namespace
}  // namespace vl
