// The plan of one action: which operation its type names and the field that
// the type needs, checked before anything runs. Pure.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/button_config.hpp"

namespace vl {

// One action, borrowed from a button or from one step (never both mixed).
struct ActionRequest {
    std::string_view action_type = {};
    std::optional<std::string_view> shortcut_value = std::nullopt;
    std::optional<std::string_view> media_action = std::nullopt;
    std::optional<std::string_view> app_path = std::nullopt;
    std::optional<std::string_view> command_value = std::nullopt;
    std::optional<std::string_view> link_url = std::nullopt;
    std::optional<std::string_view> board_id = std::nullopt;
    std::optional<std::string_view> text_value = std::nullopt;

    static ActionRequest of(const ButtonConfig& button);
    static ActionRequest of(const ActionStep& step);
};

// Which operation runs, with the field it was given.
enum class ActionOperation {
    shortcut, media_key, master_volume, app, command, link, system, sound, board, text, nothing,
    mac_only,  // planned as a failure: the action exists on another platform only
};

struct PlannedAction {
    ActionOperation operation;
    std::optional<std::string_view> value;
};

// The type's table row, or the failure text of a missing field, an action
// that this platform lacks, or an unsupported type. Pure.
std::expected<PlannedAction, std::string> plan_action(const ActionRequest& request);

// The fields that the dispatcher reads for the request's type, by their
// names in a button, with the request's values. Pure.
struct ReadField {
    std::string_view key;
    std::optional<std::string_view> value;
};
std::vector<ReadField> fields_read(const ActionRequest& request);

}  // namespace vl
