#include "app/lan_watch.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/tray.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/lan_address.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

std::optional<Ipv4Address> lookup_lan_ipv4(App& app) {
    return preferred_lan_ipv4(*app.ports.network);
}

boost::asio::awaitable<std::optional<Ipv4Address>> lan_ipv4_on_blocking_pool(App& app) {
    try {
        auto address = co_await run_blocking(app.runtime.blocking_pool(), [&app] { return lookup_lan_ipv4(app); });
        co_return address;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace

std::string lan_ip_log_text(const std::optional<Ipv4Address>& address) {
    return "lan ip -> " + (address ? address->to_string() : std::string("none"));
}

Json lan_ip_payload(const std::optional<Ipv4Address>& address) {
    return address ? Json(address->to_string()) : Json(nullptr);
}

boost::asio::awaitable<void> lan_watch_pass(App& app) {
    std::optional<Ipv4Address> address = co_await lan_ipv4_on_blocking_pool(app);
    if (!app.core.last_lan_ip.replace(address)) co_return;
    log_line("info", "net", lan_ip_log_text(address));
    app.shell.emit("lan-ip-changed", lan_ip_payload(address));
    (void)refresh_tray_menu(app);
}

boost::asio::awaitable<void> watch_lan_ip(App& app) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (;;) {
        co_await lan_watch_pass(app);
        timer.expires_after(kLanWatchPeriod);
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

}  // namespace vl
