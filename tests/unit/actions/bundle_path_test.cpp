#include <gtest/gtest.h>

#include "actions/action_commands.hpp"

namespace vl {
namespace {

TEST(InputDiagnostics, AppBundlePathOnlyForTheMacLayout) {
    EXPECT_EQ(app_bundle_path("/Applications/Velmora.app/Contents/MacOS/velmora"), "/Applications/Velmora.app");
    EXPECT_EQ(app_bundle_path("/usr/bin/velmora-companion"), std::nullopt);
    EXPECT_EQ(app_bundle_path("/x/Velmora.ap/Contents/MacOS/v"), std::nullopt);
    EXPECT_EQ(app_bundle_path("/x/Velmora.app/contents/MacOS/v"), std::nullopt);
    EXPECT_EQ(app_bundle_path("velmora"), std::nullopt);
}

}  // namespace
}  // namespace vl
