#include "actions/action_plan.hpp"

#include <string>

#include "util/error_text.hpp"

namespace vl {
namespace {

constexpr std::string_view kSetVolume = "set_volume";

using Field = std::optional<std::string_view> ActionRequest::*;

struct Route {
    std::string_view action_type;
    Field field;                    // null: the type reads no field
    std::string_view key;           // the field's name in a button
    std::string_view missing_text;  // a plain sentence, or a key given a bar and an empty detail
    bool missing_is_key;
    ActionOperation operation;
};

// In the order in which the types are compared.
constexpr Route kRoutes[] = {
    {"shortcut", &ActionRequest::shortcut_value, "shortcutValue", "Missing shortcut value", false, ActionOperation::shortcut},
    {"media", &ActionRequest::media_action, "mediaAction", "Missing media action", false, ActionOperation::media_key},
    {"app", &ActionRequest::app_path, "appPath", "Missing application path", false, ActionOperation::app},
    {"command", &ActionRequest::command_value, "commandValue", "Missing command value", false, ActionOperation::command},
    {"link", &ActionRequest::link_url, "linkUrl", "Missing link URL", false, ActionOperation::link},
    {"system", &ActionRequest::media_action, "mediaAction", "Missing system action", false, ActionOperation::system},
    {"apple_shortcut", &ActionRequest::command_value, "commandValue", "natv.appleShortcutMissing", true, ActionOperation::mac_only},
    {"sound", &ActionRequest::app_path, "appPath", "Missing sound file", false, ActionOperation::sound},
    {"board", &ActionRequest::board_id, "boardId", "natv.boardMissingId", true, ActionOperation::board},
    {"text", &ActionRequest::text_value, "textValue", "natv.textMissing", true, ActionOperation::text},
    {"page", nullptr, {}, {}, false, ActionOperation::nothing},
    {"clip", nullptr, {}, {}, false, ActionOperation::nothing},
};

template <class Record>
ActionRequest request_of(const Record& record) {
    auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        if (!text) return std::nullopt;
        return std::string_view(*text);
    };
    return {record.action_type,   view(record.shortcut_value), view(record.media_action),
            view(record.app_path), view(record.command_value),  view(record.link_url),
            view(record.board_id), view(record.text_value)};
}

const Route* route_for(std::string_view action_type) {
    for (const auto& route : kRoutes) {
        if (route.action_type == action_type) return &route;
    }
    return nullptr;
}

std::string missing_field_text(const Route& route) {
    return route.missing_is_key ? key_with_detail(route.missing_text, "") : std::string(route.missing_text);
}

}  // namespace

ActionRequest ActionRequest::of(const ButtonConfig& button) { return request_of(button); }
ActionRequest ActionRequest::of(const ActionStep& step) { return request_of(step); }

std::expected<PlannedAction, std::string> plan_action(const ActionRequest& request) {
    const Route* route = route_for(request.action_type);
    if (!route) return std::unexpected("Unsupported action type: " + std::string(request.action_type));
    std::optional<std::string_view> value;
    if (route->field) {
        value = request.*route->field;
        bool missing = !value || (route->operation == ActionOperation::text && value->empty());
        if (missing) return std::unexpected(missing_field_text(*route));
    }
    if (route->operation == ActionOperation::mac_only) {
        return std::unexpected(key_with_detail("natv.appleShortcutMacOnly", ""));
    }
    if (route->operation == ActionOperation::media_key && *value == kSetVolume) {
        return PlannedAction{ActionOperation::master_volume, request.command_value};
    }
    return PlannedAction{route->operation, value};
}

std::vector<ReadField> fields_read(const ActionRequest& request) {
    const Route* route = route_for(request.action_type);
    if (!route || !route->field) return {};
    std::vector<ReadField> fields{{route->key, request.*route->field}};
    if (route->operation == ActionOperation::media_key && request.media_action == kSetVolume) {
        fields.push_back({"commandValue", request.command_value});
    }
    return fields;
}

}  // namespace vl
