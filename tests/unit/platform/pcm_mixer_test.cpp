#include "platform/linux/pcm_mixer.hpp"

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

TEST(PcmMixer, SumsSourcesStepByStepAndSaturates) {
    PcmMixer mixer(2, 1, 100);  // steps of two mono frames
    mixer.add_source(1);
    mixer.add_source(2);
    mixer.push(1, bytes_of({1000, -1000, 30000, -30000}));
    mixer.push(2, bytes_of({5, 5, 30000, -30000}));
    std::string step;
    bool discontinuity = true;
    ASSERT_TRUE(mixer.pop_step(step, discontinuity));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{1005, -995}));
    EXPECT_FALSE(discontinuity);
    ASSERT_TRUE(mixer.pop_step(step, discontinuity));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{32767, -32768}));
    EXPECT_FALSE(mixer.pop_step(step, discontinuity));
}

TEST(PcmMixer, AStepIsReadyWhenOneSourceHoldsItTheOthersAddWhatTheyHave) {
    PcmMixer mixer(3, 1, 100);
    mixer.add_source(1);
    mixer.add_source(2);
    mixer.push(2, bytes_of({7}));
    EXPECT_FALSE(mixer.step_ready());
    mixer.push(1, bytes_of({1, 2, 3}));
    std::string step;
    bool discontinuity = false;
    ASSERT_TRUE(mixer.pop_step(step, discontinuity));
    EXPECT_EQ(samples_of(step), (std::vector<std::int16_t>{8, 2, 3}));
    // A removed source no longer counts; unknown sources are ignored.
    mixer.remove_source(1);
    mixer.push(1, bytes_of({1, 2, 3}));
    EXPECT_FALSE(mixer.step_ready());
    EXPECT_EQ(mixer.source_count(), 1u);
}

TEST(PcmMixer, HolesAndRunawaySourcesMarkTheNextStep) {
    struct Case {
        const char* name;
        void (*feed)(PcmMixer&);
        std::vector<std::int16_t> first_step;
    };
    const Case cases[] = {
        {"hole", [](PcmMixer& m) { m.push_hole(1, 4); }, {0, 0}},
        {"overflow", [](PcmMixer& m) {
             m.push(1, bytes_of({9, 9}));
             m.mark_discontinuity();
         }, {9, 9}},
        {"too far ahead", [](PcmMixer& m) { m.push(1, bytes_of({1, 2, 3, 4, 5, 6})); }, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcmMixer mixer(2, 1, 4);
        mixer.add_source(1);
        c.feed(mixer);
        std::string step;
        bool discontinuity = false;
        ASSERT_TRUE(mixer.pop_step(step, discontinuity));
        EXPECT_EQ(samples_of(step), c.first_step);
        EXPECT_TRUE(discontinuity);
        mixer.push(1, bytes_of({1, 1}));
        while (mixer.pop_step(step, discontinuity)) {
        }
        EXPECT_FALSE(discontinuity);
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
