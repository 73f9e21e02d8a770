#include <gtest/gtest.h>

#include "actions/dispatch.hpp"
#include "actions/master_volume.hpp"
#include "actions/operation_routes.hpp"
#include "actions/text_input.hpp"

namespace vl {
namespace {

ActionFields request(std::string_view type) { return ActionFields{.action_type = std::string(type)}; }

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

// Each type reads its own field and runs its own operation: input on the
// main thread, the rest on the runtime.
TEST(PlanAction, EachTypeReadsItsOwnFieldAndRunsItsOperation) {
    ActionFields all{.action_type = "",
                      .shortcut_value = "Ctrl+C",
                      .media_action = "mute",
                      .app_path = "/bin/app",
                      .command_value = "ls",
                      .link_url = "https://x",
                      .board_id = "b2",
                      .text_value = " hi "};
    struct Case {
        const char* type;
        ActionHandler handler;
        std::optional<std::string_view> value;
    } cases[] = {
        {"shortcut", InputOperation{run_shortcut}, "Ctrl+C"},
        {"media", TaskOperation{route_media_action}, "mute"},
        {"app", TaskOperation{route_app_action}, "/bin/app"},
        {"command", TaskOperation{route_command_action}, "ls"},
        {"link", TaskOperation{route_link_action}, "https://x"},
        {"system", TaskOperation{route_system_action}, "mute"},
        {"sound", TaskOperation{route_sound_action}, "/bin/app"},
        {"board", TaskOperation{route_board_action}, "b2"},
        {"text", InputOperation{type_text}, " hi "},
        {"page", NothingToRun{}, std::nullopt},
        {"clip", NothingToRun{}, std::nullopt},
    };
    for (const auto& c : cases) {
        all.action_type = c.type;
        auto plan = plan_action(all);
        ASSERT_TRUE(plan) << c.type;
        EXPECT_TRUE(plan->handler == c.handler) << c.type;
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
    // The volume slider takes its level from commandValue, and fails as the
    // volume action does when there is none.
    auto slider = plan_action({.action_type = "media", .media_action = "set_volume", .command_value = "40"});
    EXPECT_TRUE(slider->handler == ActionHandler{TaskOperation{master_volume_action}});
    EXPECT_EQ(slider->value, "40");
    EXPECT_EQ(plan_action({.action_type = "media", .media_action = "set_volume"}).error(), "Missing volume value");
    EXPECT_TRUE(plan_action({.action_type = "media", .media_action = "Set_Volume"})->handler ==
                ActionHandler{TaskOperation{route_media_action}});
}

TEST(PlanAction, FieldsReadNameTheButtonKeys) {
    auto keys = [](const ActionFields& r) {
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
