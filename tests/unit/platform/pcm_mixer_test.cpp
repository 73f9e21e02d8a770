#include "platform/linux/pcm_mixer.hpp"

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/process_tree.hpp"

namespace vl {
namespace {

std::vector<std::uint8_t> bytes_of(std::vector<std::int16_t> samples) {
    std::vector<std::uint8_t> out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

std::vector<std::int16_t> samples_of(const std::string& step) {
    std::vector<std::int16_t> out(step.size() / 2);
    std::memcpy(out.data(), step.data(), out.size() * 2);
    return out;
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const Clock::time_point t0{};

TEST(PcmMixer, SumsSourcesStepByStepAndSaturates) {
    PcmMixer mixer(2, 1, 100);  // steps of two mono frames
    mixer.add_source(1);
    mixer.add_source(2);
    mixer.push(1, bytes_of({1000, -1000, 30000, -30000}), t0);
    mixer.push(2, bytes_of({5, 5, 30000, -30000}), t0);
    std::string step;
    bool discontinuity = true;
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t0));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{1005, -995}));
    EXPECT_FALSE(discontinuity);
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t0));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{32767, -32768}));
    EXPECT_FALSE(mixer.pop_step(step, discontinuity, t0));
}

// A live source that is short holds the step back for the bounded wait; then
// it is padded, and what it delivers late for that stretch is dropped, so its
// later sound stays lined up with the others.
TEST(PcmMixer, ALateSourceIsWaitedForThenPaddedAndKeepsItsPlaceInTime) {
    PcmMixer mixer(2, 1, 100, {milliseconds(60), milliseconds(250)});
    mixer.add_source(1);
    mixer.add_source(2);
    mixer.push(1, bytes_of({1, 2}), t0);
    mixer.push(2, bytes_of({10, 20}), t0);
    std::string step;
    bool discontinuity = false;
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t0));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{11, 22}));

    auto t1 = t0 + milliseconds(10);
    mixer.push(1, bytes_of({3, 4, 5, 6}), t1);
    mixer.push(2, bytes_of({30}), t1);
    EXPECT_EQ(mixer.step_due(t1), t1 + milliseconds(60));
    EXPECT_FALSE(mixer.pop_step(step, discontinuity, t1 + milliseconds(59)));
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t1 + milliseconds(60)));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{33, 4}));
    EXPECT_TRUE(discontinuity);

    // Source 2 now delivers its frames 40, 50, 60: 40 was padded, so 50 joins 5.
    mixer.push(2, bytes_of({40, 50, 60}), t1 + milliseconds(70));
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t1 + milliseconds(70)));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{55, 66}));
    EXPECT_FALSE(discontinuity);
}

// A source that has not started, or has gone quiet (a paused player), is not
// waited for; when it starts or comes back it joins at the others' newest sound.
TEST(PcmMixer, QuietSourcesAreNotWaitedForAndJoinAtTheNewestSound) {
    PcmMixer mixer(2, 1, 100, {milliseconds(60), milliseconds(250)});
    mixer.add_source(1);
    mixer.add_source(2);
    std::string step;
    bool discontinuity = false;
    mixer.push(1, bytes_of({1, 1, 2, 2}), t0);
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t0));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{1, 1}));
    // Source 2 starts with two frames: they are the newest, beside source 1's 2, 2.
    mixer.push(2, bytes_of({7, 7}), t0);
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, t0));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{9, 9}));
    EXPECT_FALSE(discontinuity);

    // Source 2 pauses: after the idle time source 1 goes on alone, unpadded.
    auto later = t0 + milliseconds(300);
    mixer.push(1, bytes_of({3, 3, 4, 4}), later);
    EXPECT_EQ(mixer.step_due(later), later);
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, later));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{3, 3}));
    EXPECT_FALSE(discontinuity);
    // It comes back beside source 1's newest frames, not at the head.
    mixer.push(2, bytes_of({8, 8}), later);
    ASSERT_TRUE(mixer.pop_step(step, discontinuity, later));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{12, 12}));
    EXPECT_FALSE(mixer.step_due(later));
}

TEST(PcmMixer, HolesAndRunawaySourcesMarkTheNextStep) {
    struct Case {
        const char* name;
        void (*feed)(PcmMixer&);
        std::vector<std::int16_t> first_step;
    };
    const Case cases[] = {
        {"hole", [](PcmMixer& m) { m.push_hole(1, 4, t0); }, {0, 0}},
        {"overflow", [](PcmMixer& m) {
             m.push(1, bytes_of({9, 9}), t0);
             m.mark_discontinuity();
         }, {9, 9}},
        {"too far ahead", [](PcmMixer& m) { m.push(1, bytes_of({1, 2, 3, 4, 5, 6}), t0); }, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcmMixer mixer(2, 1, 4);
        mixer.add_source(1);
        c.feed(mixer);
        std::string step;
        bool discontinuity = false;
        ASSERT_TRUE(mixer.pop_step(step, discontinuity, t0));
        EXPECT_EQ(samples_of(step), c.first_step);
        EXPECT_TRUE(discontinuity);
        mixer.push(1, bytes_of({1, 1}), t0);
        while (mixer.pop_step(step, discontinuity, t0)) {
        }
        EXPECT_FALSE(discontinuity);
    }
}

// Any number of sources, delivered in chunks of varying size at varying
// times (as a sound server's monitor streams arrive): the mix is the sum of
// the signals sample for sample, with no discontinuity while every delay
// stays within the wait; one source that stalls beyond it is padded for the
// stall and is lined up again afterwards.
TEST(PcmMixer, JitteryDeliveryOfAnyNumberOfSourcesMixesToTheExactSum) {
    constexpr std::size_t kStep = 48;  // mono frames per step
    constexpr std::size_t kLength = kStep * 400;
    auto signal = [](std::uint32_t source, std::size_t t) {
        return static_cast<std::int16_t>((static_cast<int>(t * (source + 3)) % 2000) - 1000 + 100 * source);
    };
    struct Case {
        std::uint32_t sources;
        bool stall;  // source 0 delivers nothing from 100 to 190 ms
    };
    for (Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{5, false}, Case{3, true}}) {
        SCOPED_TRACE(::testing::Message() << c.sources << " sources, stall " << c.stall);
        PcmMixer mixer(kStep, 1, kStep * 200, {milliseconds(60), milliseconds(250)});
        std::vector<std::size_t> sent(c.sources, 0);
        std::vector<std::size_t> next_at(c.sources, 0);
        for (std::uint32_t s = 0; s < c.sources; ++s) mixer.add_source(s);
        std::vector<std::int16_t> mixed;
        std::size_t discontinuities = 0;
        unsigned seed = 7;
        auto random = [&seed](unsigned n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
        // One tick per millisecond; a step is 1 ms of sound (48 frames).
        for (std::size_t ms = 0; ms < kLength / kStep + 200; ++ms) {
            auto now = t0 + milliseconds(ms);
            for (std::uint32_t s = 0; s < c.sources; ++s) {
                bool stalled = c.stall && s == 0 && ms >= 100 && ms < 190;
                if (stalled || ms < next_at[s] || sent[s] >= kLength) continue;
                // Everything played up to now, minus a jitter of up to 30 ms.
                std::size_t played = std::min(kLength, (ms + 1) * kStep);
                std::size_t behind = ms == 0 ? 0 : std::size_t{random(30)} * kStep;
                std::size_t upto = played - std::min(played, behind);
                if (upto <= sent[s]) upto = played;  // so no source lags by more than 50 ms
                if (upto <= sent[s]) continue;
                std::vector<std::int16_t> chunk;
                for (std::size_t t = sent[s]; t < upto; ++t) chunk.push_back(signal(s, t));
                mixer.push(s, bytes_of(chunk), now);
                sent[s] = upto;
                next_at[s] = ms + 1 + random(20);
            }
            std::string step;
            bool discontinuity = false;
            while (mixer.pop_step(step, discontinuity, now)) {
                auto samples = samples_of(step);
                mixed.insert(mixed.end(), samples.begin(), samples.end());
                discontinuities += discontinuity ? 1 : 0;
            }
        }
        ASSERT_GE(mixed.size(), kLength);
        // With the stall, the padded stretch lies between 50 and 250 ms of sound.
        auto in_stall = [&](std::size_t t) { return c.stall && t >= 50 * kStep && t < 250 * kStep; };
        std::size_t wrong = 0;
        for (std::size_t t = 0; t < kLength; ++t) {
            int want = 0;
            for (std::uint32_t s = 0; s < c.sources; ++s) want += signal(s, t);
            if (mixed[t] != want && !in_stall(t)) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        if (c.stall) {
            EXPECT_GT(discontinuities, 0u);
        } else {
            EXPECT_EQ(discontinuities, 0u);
        }
    }
}

TEST(ProcessTree, DescendantsAndTheRootItselfBelongToIt) {
    std::map<pid_t, pid_t> parents = {{10, 1}, {20, 10}, {30, 20}, {40, 1}, {50, 50}};
    auto parent_of = [&](pid_t pid) -> std::optional<pid_t> {
        auto found = parents.find(pid);
        if (found == parents.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        pid_t pid;
        bool inside;
    };
    for (Case c : {Case{10, true}, Case{20, true}, Case{30, true}, Case{40, false}, Case{1, false}, Case{99, false},
                   Case{50, false}, Case{0, false}}) {
        EXPECT_EQ(in_process_tree(c.pid, 10, parent_of), c.inside) << c.pid;
    }
    // And the real one: this process is in its own tree, its parent is not.
    EXPECT_TRUE(in_process_tree(getpid(), getpid()));
    EXPECT_FALSE(in_process_tree(getppid(), getpid()));
    EXPECT_EQ(parent_process_of(getpid()), getppid());
}

}  // namespace
}  // namespace vl
