#include <gtest/gtest.h>

#include "actions/dispatch.hpp"

namespace vl {
namespace {

ActionRequest request(std::string_view type) { return ActionRequest{.action_type = type}; }

TEST(PlanAction, MissingFieldsAndTypesThatCannotRun) {
    struct Case {
        const char* type;
        const char* failure;
    } cases[] = {
        {"shortcut", "Missing shortcut value"},
        {"media", "Missing media action"},
        {"app", "Missing application path"},
        {"command", "Missing command value"},
        {"link", "Missing link URL"},
        {"system", "Missing system action"},
        {"apple_shortcut", "natv.appleShortcutMissing|"},
        {"sound", "Missing sound file"},
        {"board", "natv.boardMissingId|"},
        {"text", "natv.textMissing|"},
        {"macro", "Unsupported action type: macro"},
        {"Shortcut", "Unsupported action type: Shortcut"},
        {" shortcut", "Unsupported action type:  shortcut"},
    };
    for (const auto& c : cases) EXPECT_EQ(plan_action(request(c.type)).error(), c.failure) << c.type;
}

TEST(PlanAction, EachTypeReadsItsOwnField) {
    ActionRequest all{.action_type = "",
                      .shortcut_value = "Ctrl+C",
                      .media_action = "mute",
                      .app_path = "/bin/app",
                      .command_value = "ls",
                      .link_url = "https://x",
                      .board_id = "b2",
                      .text_value = " hi "};
    struct Case {
        const char* type;
        ActionOperation operation;
        std::optional<std::string_view> value;
    } cases[] = {
        {"shortcut", ActionOperation::shortcut, "Ctrl+C"},
        {"media", ActionOperation::media_key, "mute"},
        {"app", ActionOperation::app, "/bin/app"},
        {"command", ActionOperation::command, "ls"},
        {"link", ActionOperation::link, "https://x"},
        {"system", ActionOperation::system, "mute"},
        {"sound", ActionOperation::sound, "/bin/app"},
        {"board", ActionOperation::board, "b2"},
        {"text", ActionOperation::text, " hi "},
        {"page", ActionOperation::nothing, std::nullopt},
        {"clip", ActionOperation::nothing, std::nullopt},
    };
    for (const auto& c : cases) {
        all.action_type = c.type;
        auto plan = plan_action(all);
        ASSERT_TRUE(plan) << c.type;
        EXPECT_EQ(plan->operation, c.operation) << c.type;
        EXPECT_EQ(plan->value, c.value) << c.type;
    }
}

TEST(PlanAction, SpecialCases) {
    // An empty text counts as missing; other fields may be empty.
    EXPECT_EQ(plan_action({.action_type = "text", .text_value = ""}).error(), "natv.textMissing|");
    EXPECT_EQ(plan_action({.action_type = "shortcut", .shortcut_value = ""})->value, "");
    // The shortcut of another platform fails whenever its name is given.
    EXPECT_EQ(plan_action({.action_type = "apple_shortcut", .command_value = "Focus"}).error(),
              "natv.appleShortcutMacOnly|");
    // The volume slider takes its level from commandValue, even when absent.
    auto slider = plan_action({.action_type = "media", .media_action = "set_volume", .command_value = "40"});
    EXPECT_EQ(slider->operation, ActionOperation::master_volume);
    EXPECT_EQ(slider->value, "40");
    EXPECT_EQ(plan_action({.action_type = "media", .media_action = "set_volume"})->value, std::nullopt);
    EXPECT_EQ(plan_action({.action_type = "media", .media_action = "Set_Volume"})->operation,
              ActionOperation::media_key);
}

TEST(PlanAction, FieldsReadNameTheButtonKeys) {
    auto keys = [](const ActionRequest& r) {
        std::vector<std::string> out;
        for (const auto& f : fields_read(r)) out.emplace_back(f.key);
        return out;
    };
    using Keys = std::vector<std::string>;
    EXPECT_EQ(keys({.action_type = "system"}), Keys{"mediaAction"});
    EXPECT_EQ(keys({.action_type = "media", .media_action = "set_volume"}), (Keys{"mediaAction", "commandValue"}));
    EXPECT_EQ(keys({.action_type = "media", .media_action = "mute"}), Keys{"mediaAction"});
    EXPECT_EQ(keys({.action_type = "page"}), Keys{});
    EXPECT_EQ(keys({.action_type = "macro"}), Keys{});
}

}  // namespace
}  // namespace vl
