#include "platform/linux/child_mark.hpp"

#include <stdlib.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(ChildMark, IsAddedToWhatPulsePropHeldOnce) {
    struct Case {
        const char* current;
        std::string marked;
    } cases[] = {
        {nullptr, "velmora.companion.child=1"},
        {"", "velmora.companion.child=1"},
        {"media.role=game", "media.role=game velmora.companion.child=1"},
        {"media.role=game velmora.companion.child=1", "media.role=game velmora.companion.child=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(marked_pulse_prop(c.current), c.marked) << (c.current ? c.current : "none");
}

TEST(ChildMark, TheChildEnvironmentKeepsTheRestAndHoldsOnePulseProp) {
    setenv("PULSE_PROP", "media.role=music", 1);
    setenv("VELMORA_MARK_TEST", "kept", 1);
    auto environment = marked_child_environment();
    unsetenv("PULSE_PROP");
    unsetenv("VELMORA_MARK_TEST");
    auto count = std::count_if(environment.begin(), environment.end(),
                               [](const std::string& e) { return e.starts_with("PULSE_PROP="); });
    EXPECT_EQ(count, 1);
    EXPECT_NE(std::find(environment.begin(), environment.end(), "PULSE_PROP=media.role=music velmora.companion.child=1"),
              environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(), "VELMORA_MARK_TEST=kept"), environment.end());
}

}  // namespace
}  // namespace vl
