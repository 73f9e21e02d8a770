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
    LastLanIp last;
};

TEST_F(LanWatch, AnnouncesEachChangeOnceAndRebuildsTheTray) {
    a.shell.on_main([this] { return create_main_tray(a.app); });
    a.app.link->server_status.set_ws_server_status({std::nullopt, 8089, true});
    set_address("192.168.1.20");
    a.run(lan_watch_pass(a.app, last));
    a.run(lan_watch_pass(a.app, last));  // unchanged: silent
    EXPECT_EQ(lan_events(), (std::vector<Json>{"192.168.1.20"}));

    set_address("192.168.1.21");
    a.run(lan_watch_pass(a.app, last));
    EXPECT_EQ(lan_events(), (std::vector<Json>{"192.168.1.20", "192.168.1.21"}));
    EXPECT_EQ(tray_address(), "192.168.1.21:8089");

    set_address(std::nullopt);
    a.run(lan_watch_pass(a.app, last));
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
    a.run(lan_watch_pass(a.app, last));
    EXPECT_EQ(tray_address(), "Chưa có địa chỉ mạng");

    std::uint16_t port = free_port();
    ASSERT_TRUE(write_file_in_place(a.config_dir() / "server.json",
                                    R"({"wsPort": )" + std::to_string(port) + R"(, "webEnabled": false, "webPort": 8090})"));
    boost::asio::co_spawn(a.runtime.executor(), run_ws_server(a.app), boost::asio::detached);
    std::string expected = "192.168.1.20:" + std::to_string(port);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tray_address() != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(tray_address(), expected);
    a.runtime.stop();
}

TEST_F(LanWatch, NoAddressAtStartStaysSilent) {
    set_address(std::nullopt);
    a.run(lan_watch_pass(a.app, last));
    EXPECT_TRUE(lan_events().empty());
}

TEST(LanWatchText, LogLineAndPayload) {
    EXPECT_EQ(lan_ip_log_text(parse_ipv4("10.0.0.2")), "lan ip -> 10.0.0.2");
    EXPECT_EQ(lan_ip_log_text(std::nullopt), "lan ip -> none");
    EXPECT_EQ(lan_ip_payload(std::nullopt), Json(nullptr));
}

}  // namespace
}  // namespace vl
