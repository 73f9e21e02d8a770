#include <gtest/gtest.h>

#include "actions/system_action.hpp"
#include "platform/linux/posix_processes.hpp"
#include "platform/processes_test_tools.hpp"

namespace vl {
namespace {

TEST(SystemAction, EachActionStartsItsToolFromPath) {
    struct Case {
        const char* action;
        const char* tool;
        const char* args;
    } cases[] = {
        {"lock", "loginctl", "lock-session\n"},
        {"sleep", "systemctl", "suspend\n"},
        {"shutdown", "systemctl", "poweroff\n"},
        {"restart", "systemctl", "reboot\n"},
    };
    PosixProcesses port;
    for (const auto& c : cases) {
        test::StandInTools tools;
        tools.add_recorder(c.tool);
        ASSERT_TRUE(run_system_action(port, c.action)) << c.action;
        EXPECT_EQ(tools.recorded(c.tool), c.args) << c.action;
    }
}

TEST(SystemAction, Failures) {
    test::StandInTools tools;  // an empty PATH: no tool can be found
    PosixProcesses port;
    EXPECT_EQ(run_system_action(port, "lock").error(), "System action failed: No such file or directory (os error 2)");
    for (const char* other : {"Lock", "hibernate", "", " sleep"}) {
        EXPECT_EQ(run_system_action(port, other).error(), "Unsupported system action: " + std::string(other));
    }
}

}  // namespace
}  // namespace vl
