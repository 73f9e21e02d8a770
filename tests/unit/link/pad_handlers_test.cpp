#include "link/pad_handlers.hpp"

#include <gtest/gtest.h>

#include "link/envelope.hpp"

namespace vl {
namespace {

struct ClientInfoCase {
    const char* payload;
    std::uint64_t protocol;
    bool standby;
    VersionNotice notice;
};

TEST(PadClientInfo, ReadsProtocolAndStandbyAndPicksTheNotice) {
    const ClientInfoCase cases[] = {
        {R"({"protocol":5})", 5, false, VersionNotice::none},
        {R"({"protocol":9,"standby":true})", 9, true, VersionNotice::none},
        {R"({"protocol":4})", 4, false, VersionNotice::older_app},
        {R"({"protocol":4,"standby":true})", 4, true, VersionNotice::none},
        {R"({"protocol":0})", 0, false, VersionNotice::too_old},
        {R"({"protocol":0,"standby":true})", 0, true, VersionNotice::too_old},
        // Anything but a non-negative integer counts as protocol 1.
        {R"({})", 1, false, VersionNotice::older_app},
        {R"({"protocol":null})", 1, false, VersionNotice::older_app},
        {R"({"protocol":-3})", 1, false, VersionNotice::older_app},
        {R"({"protocol":0.5})", 1, false, VersionNotice::older_app},
        {R"({"protocol":"5"})", 1, false, VersionNotice::older_app},
        {R"("not an object")", 1, false, VersionNotice::older_app},
        {R"({"protocol":5,"standby":"yes"})", 5, false, VersionNotice::none},
        {R"({"protocol":18446744073709551615})", 18446744073709551615u, false, VersionNotice::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        ClientInfoReport report = read_client_info(Json::parse(c.payload));
        EXPECT_EQ(report.protocol, c.protocol);
        EXPECT_EQ(report.standby, c.standby);
        EXPECT_EQ(version_notice_for(report), c.notice);
    }
}

TEST(PadClientInfo, WarnsEachAddressOnce) {
    PadMessageState state;
    EXPECT_TRUE(state.mark_warned("10.0.0.5"));
    EXPECT_FALSE(state.mark_warned("10.0.0.5"));
    EXPECT_TRUE(state.mark_warned("fe80::1"));
}

TEST(PadClientInfo, NoticesAreToastsInTheChosenLanguage) {
    auto too_old = read_ws_message(version_notice_message(VersionNotice::too_old, true));
    ASSERT_TRUE(too_old);
    EXPECT_EQ(too_old->type, "toast");
    EXPECT_EQ(*too_old->payload,
              (Json{{"error", "The app on this device is too old for this Companion. Please update the Velmora app."},
                    {"kind", "error"}}));
    std::string older = version_notice_message(VersionNotice::older_app, false);
    EXPECT_EQ(older.find(R"({"type":"toast","payload":{"error":"App trên thiết bị này cũ hơn Companion)"), 0u);
    EXPECT_NE(older.find(R"(,"kind":"info"}})"), std::string::npos);
}

TEST(PadAccent, AcceptsOnlyHashAndSixHexDigits) {
    const std::pair<const char*, bool> cases[] = {
        {"#1a2B3c", true}, {"#FFFFFF", true}, {"#000000", true}, {"#1a2b3", false}, {"#1a2b3c4", false},
        {"1a2b3c0", false}, {"#1a2b3g", false}, {"red", false},  {"", false},         {"# 12345", false},
    };
    for (auto [color, valid] : cases) EXPECT_EQ(is_accent_color(color), valid) << color;
}

TEST(PadAccent, SetsTheAccentOfTheActiveBoardOnly) {
    Json layout = Json::parse(R"({"activeBoardId":"b2","boards":[
        {"id":"b1","name":"One"},{"id":"b2","name":"Two","accentColor":"#000000"},{"id":2},"junk"]})");
    Json changed = with_active_board_accent(layout, Json("#1a2B3c"));
    EXPECT_FALSE(changed["boards"][0].contains("accentColor"));
    EXPECT_EQ(changed["boards"][1], (Json{{"id", "b2"}, {"name", "Two"}, {"accentColor", "#1a2B3c"}}));
    EXPECT_EQ(changed["boards"][2], (Json{{"id", 2}}));
    EXPECT_EQ(with_active_board_accent(layout, nullptr)["boards"][1]["accentColor"], nullptr);
}

TEST(PadAccent, LeavesLayoutsWithoutActiveBoardOrBoardsAlone) {
    const char* cases[] = {R"({"boards":[{"id":"b1"}]})", R"({"activeBoardId":"b1","boards":{"id":"b1"}})",
                           R"({"activeBoardId":1,"boards":[{"id":1}]})", R"([1,2])"};
    for (const char* text : cases) {
        Json layout = Json::parse(text);
        EXPECT_EQ(with_active_board_accent(layout, Json("#123456")), layout) << text;
    }
}

}  // namespace
}  // namespace vl
