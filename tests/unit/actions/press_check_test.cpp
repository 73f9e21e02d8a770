#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/press_check.hpp"

namespace vl {
namespace {

TEST(PressCheck, PlaceholdersTakeDecimalNumbers) {
    struct Case {
        const char* stored;
        const char* text;
        bool matches;
    } cases[] = {
        {"{value}", "75", true},          {"{value}", "-5", true},        {"{value}", "33.3", true},
        {"{value}", "{value}", true},     {"{value}", "", false},         {"{value}", "1e5", false},
        {"{value}", "7; rm -rf ~", false}, {"{value}", "5.", false},      {"{value}", ".5", false},
        {"vol {value}%", "vol 12%", true}, {"vol {value}%", "vol 12", false}, {"{value}{value}", "123", true},
        {"{value}.{value}", "1.2.3", true}, {"Ctrl+C", "Ctrl+C", true},   {"Ctrl+C", "ctrl+c", false},
        {"a{value}", "a", false},         {"{value}", "-", false},        {"{value}0", "10", true},
    };
    for (const auto& c : cases) EXPECT_EQ(matches_stored_text(c.stored, c.text), c.matches) << c.stored << " / " << c.text;
}

TEST(PressCheck, ManyPlaceholdersAgainstLongDigitRunsAnswerAtOnce) {
    std::string stored;
    for (int i = 0; i < 6; ++i) stored += "{value}";
    std::string digits(5000, '1');
    EXPECT_FALSE(matches_stored_text(stored, digits + "x"));
    EXPECT_TRUE(matches_stored_text(stored, digits));
    EXPECT_TRUE(matches_stored_text("{value}-{value}.{value}", "-1-2.5.3"));
    EXPECT_FALSE(matches_stored_text(stored, "12345"));
}

ButtonConfig pressed(std::string id, std::string type) { return test_button(std::move(id), std::move(type)); }

ActionStep text_step(std::string text) {
    ActionStep step;
    step.action_type = "text";
    step.text_value = std::move(text);
    return step;
}

Json layout_with(Json button) {
    return Json{{"boards", {{{"id", "b1"}, {"pages", {{{"id", "p1"}, {"buttons", {std::move(button)}}}}}}}}};
}

TEST(PressCheck, OnlyStoredActionsRun) {
    Json layout = layout_with({{"id", "vol"},
                               {"actionType", "media"},
                               {"mediaAction", "set_volume"},
                               {"commandValue", "{value}"},
                               {"holdAction", {{"actionType", "command"}, {"commandValue", "notify-send hi"}}},
                               {"steps", {{{"actionType", "text"}, {"textValue", "hello"}}}}});
    auto slider = pressed("vol", "media");
    slider.media_action = "set_volume";
    slider.command_value = "40";
    EXPECT_EQ(check_pad_press(layout, slider), std::nullopt);

    auto hold = pressed("vol", "command");
    hold.command_value = "notify-send hi";
    EXPECT_EQ(check_pad_press(layout, hold), std::nullopt);

    auto steps = pressed("vol", "page");
    steps.steps = {text_step("hello")};
    EXPECT_EQ(check_pad_press(layout, steps), std::nullopt);

    auto other_command = hold;
    other_command.command_value = "rm -rf ~";
    EXPECT_EQ(check_pad_press(layout, other_command), "button \"vol\" holds no \"command\" action like the one pressed");

    auto other_step = steps;
    other_step.steps->push_back(text_step("bye"));
    EXPECT_TRUE(check_pad_press(layout, other_step));

    EXPECT_EQ(check_pad_press(layout, pressed("nope", "page")), "no button \"nope\" in the layout");

    // Display-only presses run nothing, but still name a stored button.
    auto clock = pressed("vol", "command");
    clock.button_kind = "clock";
    clock.command_value = "anything";
    EXPECT_EQ(check_pad_press(layout, clock), std::nullopt);
}

ActionStep command_step(std::string command, std::optional<std::uint64_t> delay) {
    ActionStep step;
    step.action_type = "command";
    step.command_value = std::move(command);
    step.delay_ms = delay;
    return step;
}

TEST(PressCheck, TheWholePressMustBeTheStoredOne) {
    Json layout = layout_with({{"id", "seq"},
                               {"actionType", "command"},
                               {"commandValue", "echo single"},
                               {"steps",
                                {{{"actionType", "command"}, {"commandValue", "echo a"}, {"delayMs", 250}},
                                 {{"actionType", "command"}, {"commandValue", "echo b"}}}}});
    Json label = layout_with({{"id", "seq"}, {"buttonKind", "label"}, {"actionType", "command"}, {"commandValue", "echo left"}});
    Json slider = layout_with({{"id", "seq"}, {"buttonKind", "slider"}, {"actionType", "media"},
                               {"mediaAction", "set_volume"}, {"commandValue", "{value}"}});
    const std::vector<ActionStep> stored_steps = {command_step("echo a", 250), command_step("echo b", std::nullopt)};

    struct Case {
        const char* name;
        const Json* layout;
        std::optional<std::string> kind;
        std::string action_type;
        std::optional<std::string> command;
        std::optional<std::vector<ActionStep>> steps;
        bool allowed;
    } cases[] = {
        {"the stored sequence", &layout, std::nullopt, "command", "echo single", stored_steps, true},
        {"the sequence's own action without steps", &layout, std::nullopt, "command", "echo single", std::nullopt, true},
        {"a step repeated", &layout, std::nullopt, "command", "echo single",
         std::vector{stored_steps[0], stored_steps[0], stored_steps[1]}, false},
        {"steps reordered", &layout, std::nullopt, "command", "echo single",
         std::vector{stored_steps[1], stored_steps[0]}, false},
        {"a step left out", &layout, std::nullopt, "command", "echo single", std::vector{stored_steps[0]}, false},
        {"a longer delay", &layout, std::nullopt, "command", "echo single",
         std::vector{command_step("echo a", 1ULL << 63), stored_steps[1]}, false},
        {"a delay added", &layout, std::nullopt, "command", "echo single",
         std::vector{stored_steps[0], command_step("echo b", 0)}, false},
        {"one step run on its own", &layout, std::nullopt, "command", "echo a", std::nullopt, false},
        {"another kind", &layout, "toggle", "command", "echo single", std::nullopt, false},
        {"steps added to a single action", &slider, "slider", "media", "40",
         std::vector{command_step("echo a", std::nullopt)}, false},
        {"a slider value", &slider, "slider", "media", "40", std::nullopt, true},
        {"a slider without its kind", &slider, std::nullopt, "media", "40", std::nullopt, false},
        // A stored display-only button runs nothing, whatever the press leaves out.
        {"a label's leftover command", &label, std::nullopt, "command", "echo left", std::nullopt, false},
        {"a label's leftover command as a step", &label, std::nullopt, "command", "echo left",
         std::vector{command_step("echo left", std::nullopt)}, false},
        {"a label pressed as a label", &label, "label", "command", "echo left", std::nullopt, true},
    };
    for (const auto& c : cases) {
        auto press = pressed("seq", c.action_type);
        press.button_kind = c.kind;
        press.command_value = c.command;
        if (c.action_type == "media") press.media_action = "set_volume";
        press.steps = c.steps;
        EXPECT_EQ(!check_pad_press(*c.layout, press), c.allowed) << c.name;
    }
}

TEST(PressCheck, LegacyLayoutsAndFieldsTheTypeDoesNotRead) {
    Json legacy = {{"buttons", {{{"id", "btn_1"}, {"actionType", "shortcut"}, {"shortcutValue", "Ctrl+C"}}}}};
    auto copy = pressed("btn_1", "shortcut");
    copy.shortcut_value = "Ctrl+C";
    copy.command_value = "ignored: a shortcut does not read it";
    EXPECT_EQ(check_pad_press(legacy, copy), std::nullopt);
    copy.shortcut_value = std::nullopt;
    EXPECT_TRUE(check_pad_press(legacy, copy));
    EXPECT_TRUE(check_pad_press(Json::array(), copy));
}

}  // namespace
}  // namespace vl
