// The table of action types: for each, the field it needs, the failure when
// that field is absent, and what runs once it is there. Planning an action
// checks it against its row before anything runs. Pure.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "actions/button_config.hpp"
#include "actions/main_thread_call.hpp"

namespace vl {

struct App;

// An operation on the runtime, given the value of the type's field.
using TaskOperation = boost::asio::awaitable<ActionResult> (*)(App& app, std::string_view value);

// A type the pads act on themselves: nothing is done on this PC.
struct NothingToRun {
    bool operator==(const NothingToRun&) const = default;
};

// A type that exists on another platform only: it fails with this error key.
struct OtherPlatformOnly {
    std::string_view key;
    bool operator==(const OtherPlatformOnly&) const = default;
};

// What a type runs: an input operation runs on the main thread.
using ActionHandler = std::variant<NothingToRun, InputOperation, TaskOperation, OtherPlatformOnly>;

// The field a type reads, and the failure when it is absent: a plain
// sentence, or an error key given an empty detail.
struct FieldCheck {
    ActionValueField field;
    std::string_view missing_text;
    bool missing_is_key = false;
    bool empty_is_missing = false;
};

struct ActionRoute {
    std::string_view name;            // the action type; in a value route, the field's value
    std::optional<FieldCheck> check;  // none: the type reads no field
    ActionHandler handler;
    // A value of the checked field that hands the action to another route.
    const ActionRoute* value_route = nullptr;
};

// Which operation runs, with the value of the field it reads.
struct PlannedAction {
    ActionHandler handler;
    std::optional<std::string_view> value;
};

// The type's row, or the failure text of a missing field, an action that
// this platform lacks, or an unsupported type. Pure.
std::expected<PlannedAction, std::string> plan_action(const ActionFields& action);

// The fields that the dispatcher reads for the action's type, by their
// names in a button, with the action's values. Pure.
struct ReadField {
    std::string_view key;
    std::optional<std::string_view> value;
};
std::vector<ReadField> fields_read(const ActionFields& action);

}  // namespace vl
