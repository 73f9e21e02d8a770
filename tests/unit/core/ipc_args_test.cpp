#include <gtest/gtest.h>

#include "core/ipc_args.hpp"

namespace vl {
namespace {

TEST(IpcArgs, ReadsTypedArgumentsAndNamesTheFailures) {
    IpcArgs args("set_audio_volume", Json{{"clientId", "p1"}, {"volume", 0.5}, {"sync", nullptr}, {"mode", -3}});
    EXPECT_EQ(args.text("clientId"), "p1");
    EXPECT_EQ(args.optional_number("volume").value(), std::optional<double>(0.5));
    EXPECT_EQ(args.optional_boolean("sync").value(), std::optional<bool>());
    EXPECT_EQ(args.optional_boolean("boost").value(), std::optional<bool>());
    EXPECT_EQ(args.int32("mode"), -3);
    EXPECT_EQ(args.boolean("clientId").error(),
              "invalid args `clientId` for command `set_audio_volume`: invalid type: string \"p1\", expected a boolean");
    EXPECT_EQ(args.text("outputId").error(),
              "invalid args `outputId` for command `set_audio_volume`: command set_audio_volume missing required key outputId");
    EXPECT_FALSE(IpcArgs("x", Json::array()).value("layout"));
    EXPECT_TRUE(IpcArgs("x", Json{{"layout", nullptr}}).value("layout"));
}

}  // namespace
}  // namespace vl
