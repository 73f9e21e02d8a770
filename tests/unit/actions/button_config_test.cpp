#include <gtest/gtest.h>

#include "actions/button_config.hpp"

namespace vl {
namespace {

// A complete button in object form, with `extra` members spliced in.
std::string button_with(const std::string& extra) {
    return R"({"id":"b1","label":"Copy","backgroundColor":"#123456","actionType":"shortcut")" + extra + "}";
}

// The 14 leading elements of the array form, every optional one null.
std::string array_button(const std::string& tail = "") {
    return R"(["b1","Copy",null,null,"#123456","text",null,null,null,null,null,null,null,null)" + tail + "]";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

TEST(ButtonConfigReader, MinimalObjectIsComplete) {
    auto button = parse_button_config(button_with(R"(,"shortcutValue":"Ctrl+C")"));
    ASSERT_TRUE(button) << button.error();
    EXPECT_EQ(button->id, "b1");
    EXPECT_EQ(button->label, "Copy");
    EXPECT_EQ(button->background_color, "#123456");
    EXPECT_EQ(button->action_type, "shortcut");
    EXPECT_EQ(button->shortcut_value, "Ctrl+C");
    EXPECT_FALSE(button->emoji || button->icon || button->media_action || button->app_path ||
                 button->command_value || button->link_url || button->button_kind || button->monitor_config ||
                 button->icon_sizing || button->board_id || button->text_value || button->steps);
}

// Keys that are not fields are skipped whatever they hold, repeated or not;
// monitorConfig is taken as it comes (the last of repeated keys).
TEST(ButtonConfigReader, TakesWhatTheDashboardAndPadsSend) {
    auto button = parse_button_config(R"(  {"id":"b1","label":"L","backgroundColor":"#1","actionType":"Shortcut",
        "emoji":null,"iconSizing":"anything","monitorConfig":{"kind":"cpu","kind":"ram"},
        "pageId":7,"holdAction":{"actionType":5},"note":[1,{"x":null}],"note":false,"style":null,
        "steps":[{"actionType":"text","textValue":"hi","delayMs":250},
                 ["shortcut","Ctrl+V",null,null,null,null],
                 {"actionType":"media","delayMs":18446744073709551615,"delay":-1}]}
    )");
    ASSERT_TRUE(button) << button.error();
    EXPECT_EQ(button->action_type, "Shortcut");
    EXPECT_FALSE(button->emoji);
    EXPECT_EQ(button->icon_sizing, "anything");
    EXPECT_EQ(button->monitor_config, (Json{{"kind", "ram"}}));
    ASSERT_TRUE(button->has_steps());
    ASSERT_EQ(button->steps->size(), 3u);
    EXPECT_EQ((*button->steps)[0].text_value, "hi");
    EXPECT_EQ((*button->steps)[0].delay_ms, 250u);
    EXPECT_EQ((*button->steps)[1].action_type, "shortcut");
    EXPECT_EQ((*button->steps)[1].shortcut_value, "Ctrl+V");
    EXPECT_FALSE((*button->steps)[1].delay_ms);
    EXPECT_EQ((*button->steps)[2].delay_ms, 18446744073709551615u);
}

TEST(ButtonConfigReader, EmptyOrNullStepsMeanNoSteps) {
    auto empty = parse_button_config(button_with(R"(,"steps":[])"));
    auto null = parse_button_config(button_with(R"(,"steps":null)"));
    ASSERT_TRUE(empty && null);
    EXPECT_FALSE(empty->has_steps());
    EXPECT_FALSE(null->has_steps());
    EXPECT_FALSE(null->steps);
}

TEST(ButtonConfigReader, ArrayFormMayLeaveOutTheLastThreeFields) {
    auto shortest = parse_button_config(array_button());
    ASSERT_TRUE(shortest) << shortest.error();
    EXPECT_EQ(shortest->action_type, "text");
    EXPECT_FALSE(shortest->board_id || shortest->text_value || shortest->steps);

    auto full = read_button_config(Json::parse(array_button(R"(,"main","typed",[["text",null,null,null,null,null,null,"x",5]])")));
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->board_id, "main");
    EXPECT_EQ(full->text_value, "typed");
    ASSERT_TRUE(full->has_steps());
    EXPECT_EQ((*full->steps)[0].text_value, "x");
    EXPECT_EQ((*full->steps)[0].delay_ms, 5u);
}

TEST(ButtonConfigReader, RefusesTheWholeButtonOnAnyError) {
    struct Case {
        std::string text;
        std::string error;
        bool text_only = false;  // cannot be built as a parsed value
    } cases[] = {
        {R"({"id":"b1","backgroundColor":"#1","actionType":"x"})", "missing field `label`"},
        {R"({"id":"b1","label":"L","actionType":"x"})", "missing field `backgroundColor`"},
        {replaced(button_with(""), R"("id":"b1")", R"("id":null)"), "invalid type: null, expected a string"},
        {button_with(R"(,"iconSizing":5)"), "invalid type: integer `5`, expected a string"},
        {button_with(R"(,"emoji":true)"), "invalid type: boolean `true`, expected a string"},
        {button_with(R"(,"linkUrl":["x"])"), "invalid type: sequence, expected a string"},
        {button_with(R"(,"steps":{})"), "invalid type: map, expected a sequence"},
        {button_with(R"(,"steps":[3])"), "invalid type: integer `3`, expected struct ActionStep"},
        {button_with(R"(,"steps":[{"textValue":"x"}])"), "missing field `actionType`"},
        {button_with(R"(,"steps":[{"actionType":"text","delayMs":2.5}])"),
         "invalid type: floating point `2.5`, expected an unsigned 64-bit integer"},
        {button_with(R"(,"steps":[{"actionType":"text","delayMs":-1}])"),
         "invalid value: integer `-1`, expected an unsigned 64-bit integer"},
        {button_with(R"(,"steps":[{"actionType":"text","delayMs":"250"}])"),
         "invalid type: string \"250\", expected an unsigned 64-bit integer"},
        {button_with(R"(,"steps":[{"actionType":"text","delayMs":18446744073709551616}])"),
         "invalid type: floating point `1.8446744073709552e+19`, expected an unsigned 64-bit integer"},
        {button_with(R"(,"steps":[["text",null,null,null,null]])"),
         "invalid length 5, expected struct ActionStep with 9 elements"},
        {R"("b1")", "invalid type: string \"b1\", expected struct ButtonConfig"},
        {replaced(array_button(), ",null]", "]"), "invalid length 13, expected struct ButtonConfig with 17 elements"},
        {array_button(",null,null,null,null"), "invalid length 18, expected struct ButtonConfig with 17 elements"},
        {replaced(array_button(), R"("#123456")", "7"), "invalid type: integer `7`, expected a string"},
        {button_with(R"(,"id":"b2")"), "duplicate field `id`", true},
        {button_with(R"(,"steps":[{"actionType":"a","delayMs":1,"delayMs":2}])"), "duplicate field `delayMs`", true},
        {array_button(R"(,null,null,[{"actionType":"a","delayMs":1,"delayMs":2}])"), "duplicate field `delayMs`", true},
    };
    for (const auto& c : cases) {
        auto from_text = parse_button_config(c.text);
        ASSERT_FALSE(from_text) << c.text;
        EXPECT_EQ(from_text.error(), c.error) << c.text;
        if (c.text_only) continue;
        auto from_value = read_button_config(Json::parse(c.text));
        ASSERT_FALSE(from_value) << c.text;
        EXPECT_EQ(from_value.error(), c.error) << c.text;
    }
}

TEST(ButtonConfigReader, TextMustHoldExactlyOneValue) {
    for (const auto& text : {button_with("") + " {}", button_with("") + "x", std::string(), std::string("{")}) {
        EXPECT_FALSE(parse_button_config(text)) << text;
    }
}

TEST(ActionStepReader, ArrayFormNeedsSixElements) {
    auto step = read_action_step(Json::parse(R"(["board",null,null,null,null,null,"games"])"));
    ASSERT_TRUE(step) << step.error();
    EXPECT_EQ(step->board_id, "games");
    EXPECT_FALSE(step->text_value || step->delay_ms);
    EXPECT_EQ(read_action_step(Json::parse(R"(["a",null,null,null,null,null,null,null,0,1])")).error(),
              "invalid length 10, expected struct ActionStep with 9 elements");
}

}  // namespace
}  // namespace vl
