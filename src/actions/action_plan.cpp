#include "actions/action_plan.hpp"

#include <string>

#include "actions/master_volume.hpp"
#include "actions/operation_routes.hpp"
#include "actions/shortcut.hpp"
#include "actions/text_input.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

constexpr FieldCheck missing(ActionValueField field, std::string_view text) { return {field, text}; }
constexpr FieldCheck missing_key(ActionValueField field, std::string_view key) { return {field, key, true}; }

// The volume slider: a "media" button whose level comes in commandValue.
constexpr ActionRoute kSetVolume{
    "set_volume", missing(kCommandValue, kMissingVolumeValue), TaskOperation{master_volume_action}};

// In the order in which the types are compared; the first match decides.
constexpr ActionRoute kActionRoutes[] = {
    {"shortcut", missing(kShortcutValue, "Missing shortcut value"), InputOperation{run_shortcut}},
    {"media", missing(kMediaAction, "Missing media action"), TaskOperation{route_media_action}, &kSetVolume},
    {"app", missing(kAppPath, "Missing application path"), TaskOperation{route_app_action}},
    {"command", missing(kCommandValue, "Missing command value"), TaskOperation{route_command_action}},
    {"link", missing(kLinkUrl, "Missing link URL"), TaskOperation{route_link_action}},
    {"system", missing(kMediaAction, "Missing system action"), TaskOperation{route_system_action}},
    {"apple_shortcut", missing_key(kCommandValue, "natv.appleShortcutMissing"),
     OtherPlatformOnly{"natv.appleShortcutMacOnly"}},
    {"sound", missing(kAppPath, "Missing sound file"), TaskOperation{route_sound_action}},
    {"board", missing_key(kBoardId, "natv.boardMissingId"), TaskOperation{route_board_action}},
    {"text", FieldCheck{kTextValue, "natv.textMissing", true, true}, InputOperation{type_text}},
    {"page", std::nullopt, NothingToRun{}},
    {"clip", std::nullopt, NothingToRun{}},
};

const ActionRoute* route_for(std::string_view action_type) {
    for (const auto& route : kActionRoutes) {
        if (route.name == action_type) return &route;
    }
    return nullptr;
}

std::optional<std::string_view> value_of(const ActionFields& action, const FieldCheck& check) {
    const auto& text = action.*check.field.member;
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

// The route's field, or the failure text of its absence.
std::expected<std::optional<std::string_view>, std::string> checked_value(const ActionFields& action,
                                                                          const ActionRoute& route) {
    if (!route.check) return std::nullopt;
    auto value = value_of(action, *route.check);
    if (value && !(route.check->empty_is_missing && value->empty())) return value;
    if (route.check->missing_is_key) return std::unexpected(key_with_detail(route.check->missing_text, ""));
    return std::unexpected(std::string(route.check->missing_text));
}

// The route that a value of the type's field hands the action to, if any.
const ActionRoute* value_route_for(const ActionRoute& route, std::optional<std::string_view> value) {
    if (!route.value_route || value != route.value_route->name) return nullptr;
    return route.value_route;
}

}  // namespace

std::expected<PlannedAction, std::string> plan_action(const ActionFields& action) {
    const ActionRoute* route = route_for(action.action_type);
    if (!route) return std::unexpected("Unsupported action type: " + action.action_type);
    auto value = checked_value(action, *route);
    if (!value) return std::unexpected(value.error());
    if (const ActionRoute* by_value = value_route_for(*route, *value)) {
        route = by_value;
        value = checked_value(action, *route);
        if (!value) return std::unexpected(value.error());
    }
    if (const auto* elsewhere = std::get_if<OtherPlatformOnly>(&route->handler)) {
        return std::unexpected(key_with_detail(elsewhere->key, ""));
    }
    return PlannedAction{route->handler, *value};
}

std::vector<ReadField> fields_read(const ActionFields& action) {
    std::vector<ReadField> fields;
    for (const ActionRoute* route = route_for(action.action_type); route && route->check;) {
        auto value = value_of(action, *route->check);
        fields.push_back({route->check->field.key, value});
        route = value_route_for(*route, value);
    }
    return fields;
}

}  // namespace vl
