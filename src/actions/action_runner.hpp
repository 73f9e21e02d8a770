// The action engine's entry points: a button from the dashboard's test press
// or a pad's press runs its steps (with their delays) or its single action,
// and a failure reaches the user on three channels: a line on standard
// error, the dashboard event "action-error" and a "toast" to every pad.
#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "actions/button_config.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

// {"buttonId", "error", "kind": "error"}. Pure.
OrderedJson action_error_payload(const std::string& button_id, const std::string& error);

// "Action failed (<actionType>): <error>" on standard error, "action-error"
// to the dashboard, a toast to every pad.
boost::asio::awaitable<void> report_action_failure(App& app, const ButtonConfig& button, const std::string& error);

// Display-only buttons run nothing; steps run in order, each after its delay
// (the task sleeps, no thread is held), and the first failure ends the
// sequence and is reported.
boost::asio::awaitable<ActionResult> run_button_action(App& app, ButtonConfig button);

// The body of the dashboard's test press (IPC command "execute_button_action",
// whose argument "button" the command layer reads with read_button_config):
// success (the command answers null) or the failure text, which has been
// reported on the three channels as well. Trusted: not checked against the
// saved layout.
boost::asio::awaitable<ActionResult> execute_button_action(App& app, ButtonConfig button);

// A pad's press: checked against the saved layout first (a refusal is logged
// and reported like a failed action), then run; the result is not returned
// anywhere, the reports have told the user.
boost::asio::awaitable<void> run_triggered_button(App& app, ButtonConfig button);

// A pad's "press": its payload is the button. A payload that does not read is
// dropped silently; otherwise the press runs as a task of its own and this
// returns at once.
void on_trigger_macro(App& app, const Json& payload);

}  // namespace vl
