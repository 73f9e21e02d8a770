// The typed records of a button as the action engine runs it, read from the
// untyped layout tree (a pad's "press" payload or the dashboard's test press).
// Both readers refuse the whole record on any error: no partly read button is
// ever run.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace vl {

// The fields of one action, as a button and each of its steps hold them.
struct ActionFields {
    // Initialised, so that a test or a caller may name only the fields it sets.
    std::string action_type = {};
    std::optional<std::string> shortcut_value = std::nullopt;
    std::optional<std::string> media_action = std::nullopt;
    std::optional<std::string> app_path = std::nullopt;
    std::optional<std::string> command_value = std::nullopt;
    std::optional<std::string> link_url = std::nullopt;
    std::optional<std::string> board_id = std::nullopt;
    std::optional<std::string> text_value = std::nullopt;
};

// A value field of an action: its key in a button or a step, and where the
// record holds it. The readers and the dispatcher's table name them here.
struct ActionValueField {
    std::string_view key;
    std::optional<std::string> ActionFields::*member;
};
inline constexpr ActionValueField kShortcutValue{"shortcutValue", &ActionFields::shortcut_value};
inline constexpr ActionValueField kMediaAction{"mediaAction", &ActionFields::media_action};
inline constexpr ActionValueField kAppPath{"appPath", &ActionFields::app_path};
inline constexpr ActionValueField kCommandValue{"commandValue", &ActionFields::command_value};
inline constexpr ActionValueField kLinkUrl{"linkUrl", &ActionFields::link_url};
inline constexpr ActionValueField kBoardId{"boardId", &ActionFields::board_id};
inline constexpr ActionValueField kTextValue{"textValue", &ActionFields::text_value};

// One step of a multi-step button: an action plus a delay.
struct ActionStep : ActionFields {
    std::optional<std::uint64_t> delay_ms;
};

// One button. Fields the engine ignores (label, colours, ...) are still read,
// and the required ones must be there, so that a malformed button is refused.
struct ButtonConfig : ActionFields {
    std::string id;
    std::string label;
    std::optional<std::string> emoji;
    std::optional<std::string> icon;
    std::string background_color;
    std::optional<std::string> button_kind;
    std::optional<Json> monitor_config;
    std::optional<std::string> icon_sizing;
    std::optional<std::vector<ActionStep>> steps;

    // True when the step sequence runs instead of the single action.
    bool has_steps() const { return steps && !steps->empty(); }
};

// From an already parsed value (the IPC argument "button").
std::expected<ButtonConfig, std::string> read_button_config(const Json& value);

// From JSON text holding exactly one value (the "trigger-macro" payload).
std::expected<ButtonConfig, std::string> parse_button_config(std::string_view text);

std::expected<ActionStep, std::string> read_action_step(const Json& value);

}  // namespace vl
