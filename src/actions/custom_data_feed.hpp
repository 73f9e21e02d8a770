// The custom-data feed: while at least one pad is connected, each custom
// button's command runs at its interval and the first line it prints is
// sent to every pad as "custom_value" {id, value}.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "actions/custom_schedule.hpp"
#include "core/prefs.hpp"

namespace vl {

struct App;

inline constexpr std::chrono::seconds kCustomReadLimit{5};

// One read: `/bin/sh -c <command>` with no input, ended with its whole
// process group after 5 s or as soon as the shell itself has ended. Its
// output is scanned as it comes and never kept whole. The id leaves the
// in-flight set before a value is broadcast; no value is only logged (at
// debug level). Awaited on the runtime: a slow command holds no thread.
boost::asio::awaitable<void> read_custom_value(App& app, std::string id, std::string command,
                                               std::shared_ptr<InFlightSet> in_flight);

// Never returns: a pass every 250 ms. With no pad connected a pass only
// forgets the due times; otherwise it rebuilds the button table from
// layout.json when that is 3 s old and starts the reads that are due.
boost::asio::awaitable<void> custom_data_task(App& app, ConfigDir config_dir);

}  // namespace vl
