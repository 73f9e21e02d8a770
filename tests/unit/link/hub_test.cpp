#include "link/hub.hpp"

#include <future>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "link/envelope.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

class HubTest : public ::testing::Test {
protected:
    // Runs one hub operation on the runtime and waits for it.
    template <class Make>
    void run(Make make) {
        asio::co_spawn(runtime.executor(), make(), asio::use_future).get();
    }

    std::vector<std::string> received(BroadcastReceiver& receiver) {
        std::vector<std::string> out;
        for (auto got = receiver.try_receive(); got.kind == BroadcastReceive::Kind::message;
             got = receiver.try_receive()) {
            out.push_back(*got.text);
        }
        return out;
    }

    Runtime runtime{2, 1};
    WsHub hub{runtime.executor()};
};

TEST_F(HubTest, BroadcastBeforeTheServerListensReachesNobody) {
    BroadcastSender later(kHubCapacity);
    auto receiver = later.subscribe({});
    run([&] { return hub.broadcast_toast(Json{{"error", "x"}, {"kind", "error"}}); });
    run([&] { return hub.install_sender(later); });
    EXPECT_EQ(received(receiver), std::vector<std::string>{});
}

TEST_F(HubTest, BroadcastsReachSubscribersInCallOrder) {
    BroadcastSender sender(kHubCapacity);
    auto receiver = sender.subscribe({});
    run([&] { return hub.install_sender(sender); });
    run([&] { return hub.broadcast_toast(Json{{"kind", "error"}, {"error", "x"}}); });
    run([&] {
        return hub.broadcast_encoded(
            std::make_shared<const std::string>(encode_ws_message("sync_layout", Json{{"boards", Json::array()}})));
    });
    run([&] { return hub.broadcast_message("pc_volume", nullptr); });
    EXPECT_EQ(received(receiver), (std::vector<std::string>{
                                      R"({"type":"toast","payload":{"error":"x","kind":"error"}})",
                                      R"({"type":"sync_layout","payload":{"boards":[]}})",
                                      R"({"type":"pc_volume","payload":null})",
                                  }));
}

TEST_F(HubTest, ConcurrentBroadcastsArriveWholeOneAfterTheOther) {
    BroadcastSender sender(kHubCapacity);
    auto receiver = sender.subscribe({});
    run([&] { return hub.install_sender(sender); });
    std::vector<std::future<void>> pending;
    for (int i = 0; i < 100; ++i) {
        pending.push_back(asio::co_spawn(runtime.executor(), hub.broadcast_message("n", Json(i)), asio::use_future));
    }
    for (auto& p : pending) p.get();
    auto texts = received(receiver);
    ASSERT_EQ(texts.size(), 100u);
    for (const auto& t : texts) EXPECT_TRUE(t.starts_with(R"({"type":"n","payload":)")) << t;
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

TEST(StandbyFilter, OnlyLayoutsReachAPadInStandby) {
    EXPECT_TRUE(reaches_pad_in_standby(encode_ws_message("sync_layout", Json{{"boards", Json::array()}})));
    EXPECT_FALSE(reaches_pad_in_standby(encode_ws_message("metric_update", Json{{"cpu_percent", 3}})));
    EXPECT_FALSE(reaches_pad_in_standby(encode_ws_message("toast", Json{{"error", "sync_layout"}, {"kind", "info"}})));
    // The test is on the text: a nested object of that type passes too.
    EXPECT_TRUE(reaches_pad_in_standby(encode_ws_message("custom_value", Json{{"type", "sync_layout"}})));
}

}  // namespace
}  // namespace vl
