#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "test_app.hpp"
#include "app/lan_watch.hpp"
#include "app/tray.hpp"
#include "link/ws_server.hpp"
#include "platform/sim/sim_network.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

NetworkAdapter wifi(std::string address) {
    NetworkAdapter adapter;
    adapter.name = "wlan0";
    adapter.up = adapter.running = true;
    adapter.ipv4 = {*parse_ipv4(address)};
    return adapter;
}

class LanWatch : public testing::Test {
protected:
    LanWatch() {
        auto sim = std::make_unique<SimNetworkInfo>();
        network = sim.get();
        a.app.ports.network = std::move(sim);
    }
    void set_address(std::optional<std::string> address) {
        network->set_adapters(address ? std::vector{wifi(*address)} : std::vector<NetworkAdapter>{});
        network->set_probe(address ? parse_ipv4(*address) : std::nullopt);
    }
    std::vector<Json> lan_events() {
        std::vector<Json> out;
        for (const auto& [name, payload] : a.shell.events())
            if (name == "lan-ip-changed") out.push_back(payload);
        return out;
    }
    Json tray_address() {
        return a.shell.on_main([this] { return a.shell.tray.first_tray_json()["items"][1]["text"]; });
    }

    TestApp a;
    SimNetworkInfo* network = nullptr;
};

TEST_F(LanWatch, AnnouncesEachChangeOnceAndRebuildsTheTray) {
    a.shell.on_main([this] { return create_main_tray(a.app); });
    a.app.link->server_status.set_ws_server_status({std::nullopt, 8089, true});
    set_address("192.168.1.20");
    a.run(lan_watch_pass(a.app));
    a.run(lan_watch_pass(a.app));  // unchanged: silent
    EXPECT_EQ(lan_events(), (std::vector<Json>{"192.168.1.20"}));

    set_address("192.168.1.21");
    a.run(lan_watch_pass(a.app));
    EXPECT_EQ(lan_events(), (std::vector<Json>{"192.168.1.20", "192.168.1.21"}));
    EXPECT_EQ(tray_address(), "192.168.1.21:8089");

    set_address(std::nullopt);
    a.run(lan_watch_pass(a.app));
    EXPECT_EQ(lan_events(), (std::vector<Json>{"192.168.1.20", "192.168.1.21", nullptr}));
    EXPECT_EQ(tray_address(), "Chưa có địa chỉ mạng");
}

// A TCP port that nothing listens on right now.
std::uint16_t free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::any(), 0});
    return probe.local_endpoint().port();
}

// The watcher has seen the address before the server listens: the menu it
// built then has no port, and only the server's start can complete it.
TEST_F(LanWatch, TheTrayShowsTheAddressOnceTheServerListens) {
    a.shell.on_main([this] { return create_main_tray(a.app); });
    install_tray_refresh_hooks(a.app);
    set_address("192.168.1.20");
    a.run(lan_watch_pass(a.app));
    EXPECT_EQ(tray_address(), "Chưa có địa chỉ mạng");

    std::uint16_t port = free_port();
    ASSERT_TRUE(write_file_in_place(a.config_dir() / "server.json",
                                    R"({"wsPort": )" + std::to_string(port) + R"(, "webEnabled": false, "webPort": 8090})"));
    WsListener listener = bind_ws_listener(a.app.core.server_config, a.app.config_dir(), a.runtime.executor());
    boost::asio::co_spawn(a.runtime.executor(), run_ws_server(a.app, std::move(listener)), boost::asio::detached);
    std::string expected = "192.168.1.20:" + std::to_string(port);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tray_address() != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(tray_address(), expected);
    a.runtime.stop();
}

// A rebuild shows what the watcher saw, not what the network says right now:
// no rebuild probes the network, the next pass brings the change.
TEST_F(LanWatch, TheTrayShowsTheAddressTheWatcherSawLast) {
    a.shell.on_main([this] { return create_main_tray(a.app); });
    a.app.link->server_status.set_ws_server_status({std::nullopt, 8089, true});
    set_address("192.168.1.20");
    a.run(lan_watch_pass(a.app));
    set_address("192.168.1.21");
    a.shell.on_main([this] { return refresh_tray_menu(a.app); });
    EXPECT_EQ(tray_address(), "192.168.1.20:8089");
    a.run(lan_watch_pass(a.app));
    EXPECT_EQ(tray_address(), "192.168.1.21:8089");
}

// Off the main thread a rebuild hands its menu over; without a tray there is
// nothing to build or hand over, before the tray is made and after it is gone.
TEST_F(LanWatch, ARebuildWithoutATrayDoesNothingFromAnyThread) {
    auto rebuild_on_a_worker = [this] {
        unsigned before = a.shell.main_jobs_posted;
        std::thread([this] { EXPECT_EQ(refresh_tray_menu(a.app), std::nullopt); }).join();
        return a.shell.main_jobs_posted - before;
    };
    EXPECT_EQ(rebuild_on_a_worker(), 0u);
    a.shell.on_main([this] { return create_main_tray(a.app); });
    a.app.link->server_status.set_ws_server_status({std::nullopt, 8089, true});
    set_address("10.0.0.7");
    a.run(lan_watch_pass(a.app));
    EXPECT_EQ(rebuild_on_a_worker(), 1u);
    EXPECT_EQ(tray_address(), "10.0.0.7:8089");
    a.shell.on_main([this] {
        remove_main_tray(a.app);
        return 0;
    });
    EXPECT_EQ(rebuild_on_a_worker(), 0u);
    EXPECT_EQ(a.shell.on_main([this] { return refresh_tray_menu(a.app); }), std::nullopt);
}

TEST_F(LanWatch, NoAddressAtStartStaysSilent) {
    set_address(std::nullopt);
    a.run(lan_watch_pass(a.app));
    EXPECT_TRUE(lan_events().empty());
}

TEST(LanWatchText, LogLineAndPayload) {
    EXPECT_EQ(lan_ip_log_text(parse_ipv4("10.0.0.2")), "lan ip -> 10.0.0.2");
    EXPECT_EQ(lan_ip_log_text(std::nullopt), "lan ip -> none");
    EXPECT_EQ(lan_ip_payload(std::nullopt), Json(nullptr));
}

}  // namespace
}  // namespace vl
