// The dispatcher: one action, picked by its action type, with the one field
// that the type needs checked before anything else happens.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "actions/action_plan.hpp"
#include "actions/action_result.hpp"

namespace vl {

struct App;

// Plans and runs the action; the operation's result is returned unchanged.
// The action's texts must outlive the returned task.
boost::asio::awaitable<ActionResult> dispatch_action(App& app, const ActionFields& action);

}  // namespace vl
