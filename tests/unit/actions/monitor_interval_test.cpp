#include <gtest/gtest.h>

#include "actions/monitor_interval.hpp"
#include "util/json.hpp"

namespace vl {
namespace {

Json monitor(const Json& interval) { return {{"id", "m"}, {"buttonKind", "monitor"}, {"monitorConfig", {{"intervalMs", interval}}}}; }

std::uint64_t interval_of(std::string_view layout_text) {
    auto layout = parse_lenient(layout_text);
    return monitor_interval_of_layout(layout ? std::optional<Json>(*layout) : std::nullopt);
}

TEST(MonitorInterval, ShortestMonitorIntervalOfTheTopLevel) {
    struct Case {
        const char* name;
        Json layout;
        std::uint64_t expected;
    } cases[] = {
        {"no monitor buttons", {{"buttons", {{{"id", "a"}, {"buttonKind", "action"}}}}}, 5000},
        {"shortest of two", {{"buttons", {monitor(3000), monitor(1500)}}}, 1500},
        {"raised to one second", {{"buttons", {monitor(200)}}}, 1000},
        {"zero raised too", {{"buttons", {monitor(0)}}}, 1000},
        {"one second exactly", {{"buttons", {monitor(1000)}}}, 1000},
        {"above the default", {{"buttons", {monitor(60000)}}}, 60000},
        {"fraction does not count", {{"buttons", {monitor(2500.5)}}}, 5000},
        {"text does not count", {{"buttons", {monitor("2000")}}}, 5000},
        {"negative does not count", {{"buttons", {monitor(-2000), monitor(4000)}}}, 4000},
        {"whole-valued float does not count", {{"buttons", {monitor(2000.0)}}}, 5000},
        {"other kinds do not count",
         {{"buttons", {{{"buttonKind", "custom"}, {"monitorConfig", {{"intervalMs", 1000}}}}, monitor(3000)}}},
         3000},
        {"kind is compared exactly", {{"buttons", {{{"buttonKind", "Monitor"}, {"monitorConfig", {{"intervalMs", 1000}}}}}}}, 5000},
        {"no monitorConfig", {{"buttons", {{{"buttonKind", "monitor"}}}}}, 5000},
        {"monitorConfig without intervalMs", {{"buttons", {{{"buttonKind", "monitor"}, {"monitorConfig", Json::object()}}}}}, 5000},
        {"pages, page by page",
         {{"pages", {{{"buttons", {monitor(4000)}}}, {{"name", "no buttons"}}, {{"buttons", {monitor(2000)}}}}},
          {"buttons", {monitor(1000)}}},
         2000},
        {"empty pages fall back to buttons", {{"pages", Json::array()}, {"buttons", {monitor(2000)}}}, 2000},
        {"pages that are not an array fall back to buttons", {{"pages", "x"}, {"buttons", {monitor(2500)}}}, 2500},
        {"only another board has a monitor",
         {{"boards", {{{"id", "b2"}, {"buttons", {monitor(1000)}}}}}, {"buttons", Json::array()}},
         5000},
        {"neither pages nor buttons", {{"rows", 3}}, 5000},
        {"buttons not an array", {{"buttons", {{"a", 1}}}}, 5000},
        {"not an object", Json::array({monitor(1000)}), 5000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitor_interval_of_layout(c.layout), c.expected) << c.name;
    }
}

TEST(MonitorInterval, MissingOrBrokenLayoutGivesTheDefault) {
    EXPECT_EQ(monitor_interval_of_layout(std::nullopt), 5000u);
    EXPECT_EQ(interval_of(R"({"buttons":[{"buttonKind":"monitor","monitorConfig":{"intervalMs":1500}}]})"), 1500u);
    EXPECT_EQ(interval_of(R"({"buttons":[{"buttonKind":"monitor","monitorConfig":{"intervalMs":18446744073709551615}}]})"),
              std::uint64_t{1} << 40)
        << "held where a timer can still add it to an instant";
    EXPECT_EQ(interval_of(R"({"buttons":[)"), 5000u);
}

}  // namespace
}  // namespace vl
