#include "link/client_registry.hpp"

#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace vl {
namespace {

struct Emitted {
    std::string event;
    Json payload;
};

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() {
        events.emit = [this](std::string event, Json payload) { emitted.push_back({std::move(event), std::move(payload)}); };
        events.refresh_tray_menu = [this] { ++tray_rebuilds; };
        events.listened = [this](std::string_view event) {
            asked.emplace_back(event);
            return page_listens;
        };
    }

    std::vector<std::string> event_names() const {
        std::vector<std::string> names;
        for (const auto& e : emitted) names.push_back(e.event);
        return names;
    }

    LinkEvents events;
    ClientRegistry registry{events};
    std::vector<Emitted> emitted;
    int tray_rebuilds = 0;
    bool page_listens = true;
    std::vector<std::string> asked;
};

TEST(CleanClientText, TrimsBlanksDropsControlsAndCutsToSixtyFourCodePoints) {
    struct Case {
        std::optional<std::string_view> in;
        std::optional<std::string> out;
    };
    const std::string eighty(80, 'n');
    const std::string controls_then_name = std::string(70, '\x02') + "Pixel";
    std::string accents;
    for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";  // é, two bytes each
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"\xE2\x80\x83\xE3\x80\x80", std::nullopt},  // em space, ideographic space
        {"  Tab S9  ", "Tab S9"},
        {"\xC2\xA0iPad\xE2\x80\x83", "iPad"},
        {eighty, std::string(64, 'n')},
        {accents, accents.substr(0, 128)},
        // Controls and direction overrides are dropped, also where they would hide blanks.
        {"Tab\nS9\r", "TabS9"},
        {"\x1b[31mred\x1b[0m", "[31mred[0m"},
        {"\x01 iPad \x7f", "iPad"},
        {"\xC2\x85", std::nullopt},                                   // NEL, a C1 control
        {"\xE2\x80\xAE" "evil\xE2\x80\xAC", "evil"},                    // right-to-left override, pop
        {"a\xE2\x80\x8F" "b\xE2\x81\xA6" "c\xE2\x81\xA9\xD8\x9C", "abc"},  // RLM, LRI, PDI, Arabic letter mark
        {"\xE2\x80\x8D\xF0\x9F\x91\x8D", "\xE2\x80\x8D\xF0\x9F\x91\x8D"},     // a joiner is not a direction mark
        {controls_then_name, "Pixel"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_client_text(c.in), c.out) << (c.in ? *c.in : "<none>");
}

TEST_F(RegistryTest, RegistrationAndReleaseAnnounceListAndCount) {
    {
        ClientGuard guard = registry.register_client("10.0.0.5:5000", 1000);
        EXPECT_EQ(registry.active_connection_count(), 1u);
    }
    EXPECT_EQ(event_names(), (std::vector<std::string>{"clients-changed", "client-count-changed", "clients-changed",
                                                        "client-count-changed"}));
    EXPECT_EQ(dump_compact(emitted[0].payload),
              R"([{"conn":"10.0.0.5:5000","connectedAt":1000,"ip":"10.0.0.5","name":null,"platform":null,"standby":false}])");
    EXPECT_EQ(emitted[1].payload, (Json{{"count", 1}}));
    EXPECT_EQ(emitted[2].payload, Json::array());
    EXPECT_EQ(emitted[3].payload, (Json{{"count", 0}}));
    EXPECT_EQ(tray_rebuilds, 2);
    EXPECT_EQ(registry.active_connection_count(), 0u);
}

// The list goes only to a page that would see it; the count and the tray
// are told either way.
TEST_F(RegistryTest, WithoutAListeningPageOnlyTheCountIsAnnounced) {
    page_listens = false;
    registry.register_client("10.0.0.5:5000", 1000).release();
    EXPECT_EQ(event_names(), (std::vector<std::string>{"client-count-changed", "client-count-changed"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"clients-changed", "clients-changed"}));
    EXPECT_EQ(tray_rebuilds, 2);

    page_listens = true;
    auto guard = registry.register_client("10.0.0.6:5000", 1001);
    ASSERT_EQ(emitted.size(), 4u);
    EXPECT_EQ(emitted[2].event, "clients-changed");
    EXPECT_EQ(emitted[2].payload.size(), 1u);
}

TEST_F(RegistryTest, SnapshotIsOldestFirstWithTiesInByteOrder) {
    auto a = registry.register_client("10.0.0.2:5000", 2000);
    auto b = registry.register_client("10.0.0.12:5000", 2000);
    auto c = registry.register_client("10.0.0.1:7000", 1500);
    std::vector<std::string> order;
    for (const auto& view : registry.clients_snapshot()) order.push_back(view["conn"]);
    EXPECT_EQ(order, (std::vector<std::string>{"10.0.0.1:7000", "10.0.0.12:5000", "10.0.0.2:5000"}));
}

TEST_F(RegistryTest, UpdateStoresOnlyRealChangesAndNeverClears) {
    auto guard = registry.register_client("10.0.0.5:5000", 1);
    emitted.clear();
    struct Step {
        std::optional<std::string_view> name;
        std::optional<std::string_view> platform;
        bool standby;
        bool announced;
        Json stored_name;
        Json stored_platform;
    };
    const Step steps[] = {
        {"  Pixel  ", "android", false, true, "Pixel", "android"},
        {"Pixel", "android", false, false, "Pixel", "android"},  // the same again: no event
        {"   ", std::nullopt, false, false, "Pixel", "android"},  // blanks leave the name
        {std::nullopt, std::nullopt, true, true, "Pixel", "android"},
        {"Tab", std::nullopt, true, true, "Tab", "android"},
    };
    for (const auto& step : steps) {
        std::size_t before = emitted.size();
        registry.update_client_info("10.0.0.5:5000", step.name, step.platform, step.standby);
        EXPECT_EQ(emitted.size() - before, step.announced ? 1u : 0u);
        Json view = registry.clients_snapshot()[0];
        EXPECT_EQ(view["name"], step.stored_name);
        EXPECT_EQ(view["platform"], step.stored_platform);
        EXPECT_EQ(view["standby"], step.standby);
    }
    registry.update_client_info("10.9.9.9:1", "ghost", std::nullopt, false);
    EXPECT_EQ(registry.clients_snapshot().size(), 1u);
}

TEST_F(RegistryTest, AudioOutputsAreAnnouncedAndRemovedWithTheirPad) {
    auto first = std::make_optional(registry.register_client("10.0.0.1:1", 1));
    auto second = registry.register_client("10.0.0.2:1", 2);
    registry.set_client_audio_outputs("10.0.0.2:1", Json{{"clientId", "b"}});
    registry.set_client_audio_outputs("10.0.0.2:1", Json{{"clientId", "b"}});  // same payload: announced again
    emitted.clear();
    first.reset();  // never reported: no audio event
    EXPECT_EQ(event_names(), (std::vector<std::string>{"clients-changed", "client-count-changed"}));
    emitted.clear();
    registry.set_client_audio_outputs("10.0.0.2:1", std::nullopt);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].event, "audio-outputs-changed");
    EXPECT_EQ(emitted[0].payload, Json::array());
}

TEST_F(RegistryTest, AnEndingConnectionLeavesANewerOneUnderTheSameAddress) {
    auto old_guard = std::make_optional(registry.register_client("10.0.0.1:9", 1));
    auto newer = registry.register_client("10.0.0.1:9", 2);
    registry.set_client_audio_outputs("10.0.0.1:9", Json{{"clientId", "new"}});
    old_guard.reset();
    Json views = registry.clients_snapshot();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]["connectedAt"], 2);
    EXPECT_EQ(registry.audio_outputs_snapshot(), Json::array({Json{{"clientId", "new"}}}));
    EXPECT_EQ(registry.active_connection_count(), 1u);
    EXPECT_TRUE(registry.disconnect_client_by_id("10.0.0.1:9"));
    EXPECT_TRUE(newer.kick()->take());
}

TEST_F(RegistryTest, DisconnectSignalsTheKickOnce) {
    EXPECT_FALSE(registry.disconnect_client_by_id("10.0.0.1:1"));
    auto guard = registry.register_client("10.0.0.1:1", 1);
    int wakes = 0;
    guard.kick()->set_waker([&wakes] { ++wakes; });
    EXPECT_TRUE(registry.disconnect_client_by_id("10.0.0.1:1"));
    EXPECT_TRUE(registry.disconnect_client_by_id("10.0.0.1:1"));
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(guard.kick()->take());
    EXPECT_FALSE(guard.kick()->take());  // one pending signal at most
}

TEST(CoalescedNotice, RunsAtOnceThenOnceMoreForAllThatFollowWithinTheWindow) {
    boost::asio::io_context io;
    int runs = 0;
    CoalescedNotice notice(io.get_executor(), std::chrono::milliseconds(20), [&] { ++runs; });
    notice.poke();
    EXPECT_EQ(runs, 1);
    for (int i = 0; i < 5; ++i) notice.poke();
    EXPECT_EQ(runs, 1);
    io.run();  // the window ends with changes waiting, one run; the next window ends quiet
    EXPECT_EQ(runs, 2);
    io.restart();
    notice.poke();
    EXPECT_EQ(runs, 3);
    io.run();
    EXPECT_EQ(runs, 3);
}

TEST(ClientRegistryBursts, ABurstOfRegistrationsIsAnnouncedTwice) {
    boost::asio::io_context io;
    std::vector<Emitted> emitted;
    int tray_rebuilds = 0;
    LinkEvents events;
    events.emit = [&](std::string event, Json payload) { emitted.push_back({std::move(event), std::move(payload)}); };
    events.refresh_tray_menu = [&] { ++tray_rebuilds; };
    ClientRegistry registry(events, io.get_executor());
    std::vector<ClientGuard> guards;
    for (int i = 0; i < 100; ++i) guards.push_back(registry.register_client("10.0.0.1:" + std::to_string(i), 1));
    io.run();
    ASSERT_EQ(emitted.size(), 4u);
    EXPECT_EQ(emitted[0].event, "clients-changed");
    EXPECT_EQ(emitted[0].payload.size(), 1u);
    EXPECT_EQ(emitted[1].payload, (Json{{"count", 1}}));
    EXPECT_EQ(emitted[2].payload.size(), 100u);
    EXPECT_EQ(emitted[3].payload, (Json{{"count", 100}}));
    EXPECT_EQ(tray_rebuilds, 2);

    emitted.clear();
    io.restart();
    guards.clear();
    io.run();
    ASSERT_EQ(emitted.size(), 4u);
    EXPECT_EQ(emitted[2].payload, Json::array());
    EXPECT_EQ(emitted[3].payload, (Json{{"count", 0}}));
}

}  // namespace
}  // namespace vl
