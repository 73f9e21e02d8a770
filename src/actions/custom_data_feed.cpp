#include "actions/custom_data_feed.hpp"

#include <exception>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "actions/command_action.hpp"
#include "actions/custom_buttons.hpp"
#include "actions/feed_layout.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

Json custom_value_payload(const std::string& id, const std::string& value) { return Json{{"id", id}, {"value", value}}; }

boost::asio::awaitable<void> rebuild_table_if_stale(App& app, const ConfigDir& config_dir, CustomSchedule& schedule) {
    if (!schedule.table_stale(std::chrono::steady_clock::now())) co_return;
    CustomButtonTable table;
    try {
        table = co_await run_blocking(app.runtime.blocking_pool(),
                                      [&app, &config_dir] { return custom_button_table(read_layout_document(app.core.layout, config_dir)); });
    } catch (const std::exception&) {
        // Read again at the next stale pass, like a file that could not be read.
    }
    schedule.replace_table(std::move(table), std::chrono::steady_clock::now());
}

boost::asio::awaitable<void> custom_pass(App& app, const ConfigDir& config_dir, CustomSchedule& schedule,
                                         const std::shared_ptr<InFlightSet>& in_flight) {
    if (app.link->clients.active_connection_count() == 0) {
        schedule.pause();
        co_return;
    }
    co_await rebuild_table_if_stale(app, config_dir, schedule);
    auto executor = co_await boost::asio::this_coro::executor;
    for (auto& read : schedule.start_due_reads(std::chrono::steady_clock::now(), *in_flight)) {
        boost::asio::co_spawn(executor, read_custom_value(app, std::move(read.id), std::move(read.command), in_flight),
                              boost::asio::detached);
    }
}

}  // namespace

boost::asio::awaitable<void> read_custom_value(App& app, std::string id, std::string command,
                                               std::shared_ptr<InFlightSet> in_flight) {
    // Once the shell has ended, what it printed is all there is: a background
    // child that keeps the output open is ended with its group.
    CaptureRequest request{shell_process(std::move(command)),
                           std::chrono::duration_cast<std::chrono::milliseconds>(kCustomReadLimit),
                           RunEnd::program_ended};
    FirstLineScanner out;
    DiscardOutput err;
    std::optional<std::string> value;
    try {
        RunResult run = co_await app.ports.processes->run_captured(request, out, err);
        value = custom_value_of_run(run, out);
    } catch (const std::exception&) {
        value.reset();
    }
    in_flight->remove(id);
    if (!value) {
        log_line("debug", "custom", "read command gave no value for " + id);
        co_return;
    }
    co_await app.link->WS_HUB.broadcast_message("custom_value", custom_value_payload(id, *value));
}

boost::asio::awaitable<void> custom_data_task(App& app, ConfigDir config_dir) {
    CustomSchedule schedule;
    auto in_flight = std::make_shared<InFlightSet>();
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor);
    for (;;) {
        pause.expires_after(kCustomPassPause);
        co_await pause.async_wait(boost::asio::use_awaitable);
        co_await custom_pass(app, config_dir, schedule, in_flight);
    }
}

}  // namespace vl
