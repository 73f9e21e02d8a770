#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "actions/board_switch.hpp"
#include "app/tray.hpp"
#include "core/layout_file.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;

Json two_boards() {
    auto board = [](const char* id) {
        return Json{{"id", id}, {"name", id}, {"pages", {{{"id", "page_1"}, {"buttons", Json::array()}}}}};
    };
    return Json{{"boards", {board("one"), board("two"), {{"id", 3}, {"pages", Json::array()}}}},
                {"activeBoardId", "one"}};
}

class BoardSwitchTest : public ::testing::Test {
protected:
    void SetUp() override { write("layout.json", dump_pretty(two_boards())); }

    void write(const char* name, const std::string& text) { ASSERT_TRUE(write_file_in_place(app.config_dir() / name, text)); }
    std::string layout_text() { return read_file(app.config_dir() / "layout.json").value_or(""); }
    ActionResult switch_to(std::string id) { return app.run(switch_active_board(app.app, std::move(id))); }

    TestApp app;
};

TEST_F(BoardSwitchTest, ASwitchSavesTellsAndBroadcasts) {
    ASSERT_EQ(app.shell.on_main([this] { return create_main_tray(app.app); }), std::nullopt);
    EXPECT_TRUE(switch_to("two"));
    auto saved = parse_json(layout_text());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["activeBoardId"], "two");
    EXPECT_EQ((*saved)["pages"], two_boards()["boards"][1]["pages"]);  // the mirror follows
    EXPECT_EQ(app.shell.events(), (std::vector<std::pair<std::string, Json>>{{"board-changed", "two"}}));
    // The rebuild, handed to the main thread before the switch returned, checks the new board.
    Json tray = app.shell.on_main([this] { return app.shell.tray.first_tray_json(); });
    Json boards;
    for (const Json& item : tray["items"]) {
        if (item["id"] == "boards") boards = item["children"];
    }
    ASSERT_EQ(boards.size(), 2u) << tray.dump();  // a board without a text id is not listed
    EXPECT_EQ(boards[0]["checked"], false);
    EXPECT_EQ(boards[1]["checked"], true);
    EXPECT_EQ(app.pad_messages(), Texts{R"({"type":"sync_layout","payload":)" + dump_compact(*saved) + "}"});
}

TEST_F(BoardSwitchTest, TheActiveBoardIsNotWrittenAgain) {
    write("layout.json", "{\"boards\":[{\"id\":\"one\"}],\"activeBoardId\":\"one\"}");
    EXPECT_TRUE(switch_to("one"));
    EXPECT_EQ(layout_text(), "{\"boards\":[{\"id\":\"one\"}],\"activeBoardId\":\"one\"}");
    EXPECT_TRUE(app.shell.events().empty());
    EXPECT_TRUE(app.pad_messages().empty());
}

TEST_F(BoardSwitchTest, UnknownBoardsChangeNothing) {
    std::string before = layout_text();
    EXPECT_EQ(switch_to("three").error(), "natv.boardNotFound|three");
    EXPECT_EQ(switch_to("3").error(), "natv.boardNotFound|3");  // a numeric id never matches
    EXPECT_EQ(switch_to("One").error(), "natv.boardNotFound|One");
    EXPECT_EQ(layout_text(), before);
    write("layout.json", "{not json");
    EXPECT_EQ(switch_to("one").error(), "natv.boardNotFound|one");  // the default layout has no boards
    EXPECT_TRUE(app.shell.events().empty());
    EXPECT_TRUE(app.pad_messages().empty());
}

TEST(BoardSwitch, WithoutALayoutFileTheDefaultBoardIsActive) {
    TestApp app;
    EXPECT_TRUE(app.run(switch_active_board(app.app, "board_1")));
    EXPECT_FALSE(std::filesystem::exists(app.config_dir() / "layout.json"));
    EXPECT_EQ(list_apple_shortcuts(), std::vector<std::string>{});
}

TEST_F(BoardSwitchTest, TheBoardActionSwitchesOrReports) {
    auto b = test_button("b", "board");
    b.board_id = "nope";
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.run(run_button_action(app.app, b)).error(), "natv.boardNotFound|nope");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Action failed (board): natv.boardNotFound|nope\n");
    b.board_id = "two";
    EXPECT_TRUE(app.run(run_button_action(app.app, b)));
    EXPECT_EQ((*parse_json(layout_text()))["activeBoardId"], "two");
}

}  // namespace
}  // namespace vl
