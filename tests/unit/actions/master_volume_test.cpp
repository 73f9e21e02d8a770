#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "actions/master_volume.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;

TEST(VolumeText, OnlyDecimalNumbersRead) {
    struct Case {
        const char* text;
        std::optional<float> number;
    } cases[] = {
        {"75", 75.0f},   {"-5", -5.0f},  {"+50", 50.0f}, {"33.3", 33.3f}, {".5", 0.5f},
        {"5.", 5.0f},    {"1e2", 100.0f}, {"2.5E-1", 0.25f}, {"007", 7.0f},
        {"", std::nullopt},       {"{value}", std::nullopt}, {"inf", std::nullopt},  {"-infinity", std::nullopt},
        {"nan", std::nullopt},    {"NaN", std::nullopt},     {"0x10", std::nullopt}, {"1,5", std::nullopt},
        {"1e", std::nullopt},     {"e5", std::nullopt},      {".", std::nullopt},    {"+-1", std::nullopt},
        {"50%", std::nullopt},    {" 50", std::nullopt},     {"١٢", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_volume_number(c.text), c.number) << c.text;
    EXPECT_EQ(parse_volume_number("1e50"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_volume_number("-1e400"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_volume_number("1e-400"), 0.0f);
}

TEST(VolumeText, PercentBecomesAClampedLevel) {
    struct Case {
        std::optional<std::string_view> command;
        std::optional<float> level;
    } cases[] = {
        {" 75 ", 0.75f}, {"50", 0.5f},  {"150", 1.0f},     {"250", 1.0f},          {"-5", 0.0f},
        {"0", 0.0f},     {"1e50", 1.0f}, {"\t100\n", 1.0f}, {"{value}", std::nullopt}, {std::nullopt, std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(volume_level_from_command(c.command), c.level) << c.command.value_or("-");
    EXPECT_EQ(volume_level_from_command("33.3"), 0.333f);
}

TEST(VolumeText, PayloadCarriesTheWidenedFloat) {
    EXPECT_EQ(dump_compact(master_volume_payload(0.3f)), R"({"volume":0.30000001192092896})");
    EXPECT_EQ(dump_compact(master_volume_payload(0.333f)), R"({"volume":0.3330000042915344})");
    EXPECT_EQ(dump_compact(master_volume_payload(0.5f)), R"({"volume":0.5})");
    EXPECT_EQ(dump_compact(master_volume_payload(1.0f)), R"({"volume":1.0})");
    EXPECT_EQ(dump_compact(master_volume_payload(std::nanf(""))), R"({"volume":null})");
}

ButtonConfig slider(std::optional<std::string> value) {
    auto b = test_button("vol", "media");
    b.media_action = "set_volume";
    b.command_value = std::move(value);
    return b;
}

TEST(MasterVolumeAction, SetsTheLevelThenTellsThePads) {
    TestApp app;
    EXPECT_TRUE(app.run(run_button_action(app.app, slider(" 75 "))));
    EXPECT_TRUE(app.run(run_button_action(app.app, slider("33.3"))));
    EXPECT_EQ(app.volume.levels_set(), (std::vector<float>{0.75f, 0.333f}));
    EXPECT_EQ(app.pad_messages(), (Texts{R"({"type":"master_volume","payload":{"volume":0.75}})",
                                         R"({"type":"master_volume","payload":{"volume":0.3330000042915344}})"}));
    EXPECT_EQ(read_master_volume(app.volume), 0.333f);
}

TEST(MasterVolumeAction, FailuresLeaveTheVolumeAndSendNoLevel) {
    testing::internal::CaptureStderr();
    TestApp refusing({.volume = {.fail_set = true}});
    EXPECT_EQ(refusing.run(run_button_action(refusing.app, slider("{value}"))).error(), "Missing volume value");
    EXPECT_EQ(refusing.run(run_button_action(refusing.app, slider(std::nullopt))).error(), "Missing volume value");
    EXPECT_EQ(refusing.run(run_button_action(refusing.app, slider("40"))).error(),
              "Set volume failed: the simulated device refused the change");
    EXPECT_TRUE(refusing.volume.levels_set().empty());
    for (const auto& message : refusing.pad_messages()) EXPECT_TRUE(message.starts_with(R"({"type":"toast")")) << message;

    TestApp no_device({.volume_available = false});
    EXPECT_EQ(no_device.run(run_button_action(no_device.app, slider("40"))).error(), "No default output device");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_master_volume(*EndpointVolumePort::unavailable()), std::nullopt);
    EXPECT_EQ(read_master_volume(refusing.volume), 0.5f);
    SimVolume unreadable(SimVolume::Options{.fail_read = true});
    EXPECT_EQ(read_master_volume(unreadable), std::nullopt);
}

}  // namespace
}  // namespace vl
