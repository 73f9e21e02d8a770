#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/ipc_args.hpp"
#include "app/ipc_dispatch.hpp"

namespace vl {
namespace {

TEST(SetAppLocale, VietnameseOnlyForVi) {
    struct Case {
        const char* locale;
        bool english;
    } cases[] = {
        {"vi", false}, {"VI", false}, {"Vi-VN", false}, {"vi_VN", false}, {"en", true}, {"en-US", true},
        {"", true},    {"vie", true}, {"-vi", true},    {"fr_vi", true},
    };
    for (const auto& c : cases) EXPECT_EQ(locale_is_english(c.locale), c.english) << c.locale;
}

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

TEST(IpcDispatch, TableNamesAreUniqueAndEachHasOneBody) {
    auto commands = ipc_commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_NE(commands[i].sync == nullptr, commands[i].async == nullptr) << commands[i].name;
        for (std::size_t j = i + 1; j < commands.size(); ++j) EXPECT_NE(commands[i].name, commands[j].name);
    }
    EXPECT_NE(find_ipc_command("get_clients"), nullptr);
    EXPECT_EQ(find_ipc_command("GET_CLIENTS"), nullptr);
}

}  // namespace
}  // namespace vl
