// "media" buttons on the simulated volume: a volume key's step within 0..1,
// the mute toggle, and no "master_volume" after a failure.
#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;

ButtonConfig media(std::string action) {
    auto b = test_button("media", "media");
    b.media_action = std::move(action);
    return b;
}

TEST(MediaButton, VolumeKeysStepTwoPercentWithinTheRangeAndTellThePads) {
    struct Case {
        float from;
        const char* action;
        float to;
        const char* told;
    } cases[] = {
        {0.5f, "volume_up", 0.52f, R"({"type":"master_volume","payload":{"volume":0.5199999809265137}})"},
        {0.5f, "volume_down", 0.48f, R"({"type":"master_volume","payload":{"volume":0.47999998927116394}})"},
        {0.99f, "volume_up", 1.0f, R"({"type":"master_volume","payload":{"volume":1.0}})"},
        {0.01f, "volume_down", 0.0f, R"({"type":"master_volume","payload":{"volume":0.0}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        TestApp app({.volume = {.volume = c.from}});
        ASSERT_TRUE(app.run(run_button_action(app.app, media(c.action))));
        EXPECT_EQ(app.volume.levels_set(), std::vector<float>{c.to});
        EXPECT_EQ(app.pad_messages(), Texts{c.told});
    }
}

TEST(MediaButton, MuteTogglesAndTellsThePadsTheLevel) {
    TestApp app({.volume = {.volume = 0.25f}});
    ASSERT_TRUE(app.run(run_button_action(app.app, media("mute"))));
    EXPECT_TRUE(app.volume.current().muted);
    ASSERT_TRUE(app.run(run_button_action(app.app, media("mute"))));
    EXPECT_FALSE(app.volume.current().muted);
    EXPECT_TRUE(app.volume.levels_set().empty());
    EXPECT_EQ(app.pad_messages(), (Texts{R"({"type":"master_volume","payload":{"volume":0.25}})",
                                         R"({"type":"master_volume","payload":{"volume":0.25}})"}));
}

TEST(MediaButton, FailuresChangeNothingAndTellNoLevel) {
    testing::internal::CaptureStderr();
    struct Case {
        TestAppOptions options;
        const char* action;
        const char* error;
    } cases[] = {
        {{.volume_available = false}, "volume_up", "No default output device"},
        {{.volume_available = false}, "mute", "No default output device"},
        {{.volume = {.fail_read = true}}, "volume_down", "No default output device"},
        {{.volume = {.fail_set = true}}, "volume_up", "Set volume failed: the simulated device refused the change"},
        {{.volume = {.fail_set = true}}, "mute", "Set volume failed: the simulated device refused the change"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        TestApp app(c.options);
        EXPECT_EQ(app.run(run_button_action(app.app, media(c.action))).error(), c.error);
        EXPECT_FALSE(app.volume.current().muted);
        for (const auto& message : app.pad_messages()) EXPECT_TRUE(message.starts_with(R"({"type":"toast")")) << message;
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace vl
