#include <gtest/gtest.h>

#include "app/main_window.hpp"

namespace vl {
namespace {

TEST(MainWindow, DevIdentifierAndDisplayName) {
    struct Case {
        const char* identifier;
        const char* name;
    } cases[] = {
        {"com.orvane.velmora.app", "Velmora Companion"},
        {"com.orvane.velmora.dev", "Velmora Companion (Dev)"},
        {"com.orvane.dev.app", "Velmora Companion"},
        {"com.orvane.velmora.DEV", "Velmora Companion"},
        {".dev", "Velmora Companion (Dev)"},
    };
    for (const auto& c : cases) EXPECT_EQ(app_display_name(c.identifier), c.name) << c.identifier;
}

TEST(MainWindow, HiddenArgumentIsMatchedWhole) {
    EXPECT_TRUE(has_hidden_arg({"/usr/bin/velmora-companion", "--hidden"}));
    EXPECT_TRUE(has_hidden_arg({"--hidden"}));
    EXPECT_FALSE(has_hidden_arg({"/usr/bin/velmora-companion"}));
    EXPECT_FALSE(has_hidden_arg({"x", "--Hidden", "-hidden", "---hidden", "--hidden=1", " --hidden"}));
}

}  // namespace
}  // namespace vl
