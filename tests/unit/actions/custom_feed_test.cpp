#include <gtest/gtest.h>

#include <string>

#include "actions/custom_buttons.hpp"
#include "actions/custom_schedule.hpp"
#include "util/json.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

Json custom(const Json& id, const Json& config) { return {{"id", id}, {"buttonKind", "custom"}, {"customConfig", config}}; }
Json custom(const char* id, const char* command) { return custom(id, Json{{"readCommand", command}}); }
Json custom_every(const char* id, const Json& interval) {
    return custom(id, Json{{"readCommand", "date"}, {"intervalMs", interval}});
}

CustomButtonTable table_of(const Json& buttons) {
    CustomButtonTable table;
    collect_custom_buttons(table, buttons);
    return table;
}

TEST(CustomButtons, IntervalFromIntervalMs) {
    struct Case {
        const char* name;
        Json interval;
        std::chrono::milliseconds expected;
    } cases[] = {
        {"below the floor", 100, 500ms},
        {"zero", 0, 500ms},
        {"at the floor", 500, 500ms},
        {"a number", 1000, 1000ms},
        {"a large number", 86400000, 86400000ms},
        {"a text", "1000", 2000ms},
        {"a fraction", 750.5, 2000ms},
        {"negative", -5, 2000ms},
        {"null", nullptr, 2000ms},
        {"a boolean", true, 2000ms},
    };
    for (const auto& c : cases) {
        auto table = table_of(Json::array({custom_every("b", c.interval)}));
        ASSERT_EQ(table.size(), 1u) << c.name;
        EXPECT_EQ(table.at("b").interval, c.expected) << c.name;
    }
    EXPECT_EQ(table_of(Json::array({custom("b", "date")})).at("b").interval, 2000ms) << "absent";
}

TEST(CustomButtons, WhichButtonsCount) {
    struct Case {
        const char* name;
        Json button;
        bool counts;
    } cases[] = {
        {"plain", custom("b", "uptime"), true},
        {"blank command", custom("b", " \t\n"), false},
        {"empty command", custom("b", ""), false},
        {"command not a text", custom("b", Json{{"readCommand", 5}}), false},
        {"no customConfig", {{"id", "b"}, {"buttonKind", "custom"}}, false},
        {"customConfig not an object", {{"id", "b"}, {"buttonKind", "custom"}, {"customConfig", "date"}}, false},
        {"id not a text", custom(Json(7), Json{{"readCommand", "date"}}), false},
        {"no id", {{"buttonKind", "custom"}, {"customConfig", {{"readCommand", "date"}}}}, false},
        {"another kind", {{"id", "b"}, {"buttonKind", "monitor"}, {"customConfig", {{"readCommand", "date"}}}}, false},
        {"not an object", Json("custom"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table_of(Json::array({c.button})).size(), c.counts ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(table_of(Json::array({custom("b", "  uptime -p \n")})).at("b").command, "uptime -p");
    EXPECT_TRUE(table_of(Json{{"0", custom("b", "date")}}).empty()) << "not an array";
}

TEST(CustomButtons, TableCoversEveryBoardAndTheLaterIdWins) {
    Json layout = {
        {"boards",
         {{{"pages", {{{"buttons", {custom("dup", "first"), custom("p1", "a")}}}, {{"name", "empty"}}, "not a page"}},
           {"buttons", {custom("own1", "b")}}},
          "not a board",
          {{"pages", {{{"buttons", {custom("p2", "c"), custom("dup", "second")}}}}}}}},
        // The mirror is ignored while there are boards.
        {"buttons", {custom("mirror", "d")}},
    };
    CustomButtonTable expected = {
        {"dup", {"second", 2000ms}}, {"own1", {"b", 2000ms}}, {"p1", {"a", 2000ms}}, {"p2", {"c", 2000ms}}};
    EXPECT_EQ(custom_button_table(layout), expected);

    Json without_boards = {{"boards", Json::array()},
                           {"pages", {{{"buttons", {custom("dup", "page")}}}}},
                           {"buttons", {custom("dup", "root"), custom("r", "e")}}};
    CustomButtonTable expected_root = {{"dup", {"root", 2000ms}}, {"r", {"e", 2000ms}}};
    EXPECT_EQ(custom_button_table(without_boards), expected_root);

    EXPECT_TRUE(custom_button_table(std::nullopt).empty());
    EXPECT_TRUE(custom_button_table(Json::array({custom("b", "x")})).empty());
}

TEST(CustomButtons, ValueIsTheFirstLineThatIsNotBlank) {
    std::string hundred(100, 'x');
    std::string eighty_cyrillic;
    for (int i = 0; i < 90; ++i) eighty_cyrillic += "\xD0\xB6";  // ж
    struct Case {
        const char* name;
        std::string output;
        std::optional<std::string> value;
    } cases[] = {
        {"one line", "42\n", "42"},
        {"no final line feed", "42", "42"},
        {"blank lines and trimming first", "\n   \n\t 42 % \nmore\n", "42 %"},
        {"windows line ends", "\r\n \r\n73\r\nx", "73"},
        {"unicode blanks trimmed", "\u00A0\u2003ok\u3000\n", "ok"},
        {"only blanks", " \n\t\n\r\n", std::nullopt},
        {"nothing", "", std::nullopt},
        {"100 characters cut to 80", hundred + "\n", std::string(80, 'x')},
        {"80 counted in characters, not bytes", eighty_cyrillic, eighty_cyrillic.substr(0, 160)},
        {"invalid UTF-8 replaced", "\xFF" "ab\n", "\uFFFD" "ab"},
        {"a carriage return inside stays", "a\rb\n", "a\rb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(custom_value_of_output(c.output), c.value) << c.name;
    }
}

TEST(CustomButtons, ValueOfARun) {
    auto scanned = [](std::string out) {
        FirstLineScanner scanner;
        scanner.take(out);
        return scanner;
    };
    RunResult exited(ProcessExit{0, std::nullopt});
    EXPECT_EQ(custom_value_of_run(exited, scanned("12\n")), "12");
    EXPECT_EQ(custom_value_of_run(RunResult(ProcessExit{3, std::nullopt}), scanned("12\n")), "12")
        << "exit code is ignored";
    EXPECT_EQ(custom_value_of_run(RunResult(ProcessExit{0, 9}), scanned("7")), "7");
    for (auto kind : {RunFailureKind::spawn, RunFailureKind::timed_out, RunFailureKind::wait}) {
        EXPECT_EQ(custom_value_of_run(std::unexpected(RunFailure{kind, "x"}), scanned("12\n")), std::nullopt);
    }
}

// The output arrives in pieces of any size; the value is the same as that of
// the whole, and what the scanner holds stays small however long it runs.
TEST(CustomButtons, ScannerTakesOutputInPieces) {
    std::string two_byte_line;
    for (int i = 0; i < 600; ++i) two_byte_line += "\xD0\xB6";  // ж
    struct Case {
        const char* name;
        std::string output;
    } cases[] = {
        {"blank lines first", std::string(5000, '\n') + "  \t\n value \n"},
        {"long leading blanks", std::string(3000, ' ') + "v" + std::string(3000, ' ') + "w\n"},
        {"80 then blanks only", std::string(80, 'a') + std::string(3000, ' ') + "\n"},
        {"80 then blanks then more", "a" + std::string(3000, ' ') + "b\n"},
        {"characters split across pieces", two_byte_line + "\n"},
        {"unicode blanks across pieces", std::string(1500, ' ') + "\u3000\u3000x\n"},
        {"malformed at a line end", "\xD0\nok\n"},
        {"carriage returns", "\r\n\r\n ab \r\n"},
    };
    for (const auto& c : cases) {
        auto whole = custom_value_of_output(c.output);
        ASSERT_TRUE(whole) << c.name;
        for (std::size_t piece : {1u, 3u, 1000u, 1024u, 4096u}) {
            FirstLineScanner scanner;
            for (std::size_t at = 0; at < c.output.size(); at += piece) scanner.take(std::string_view(c.output).substr(at, piece));
            EXPECT_EQ(scanner.value(), whole) << c.name << " in pieces of " << piece;
        }
    }
    EXPECT_EQ(custom_value_of_output("a" + std::string(3000, ' ') + "b\n"), "a" + std::string(79, ' '));
    EXPECT_EQ(custom_value_of_output(std::string(80, 'a') + std::string(3000, ' ') + "\n"), std::string(80, 'a'));
    EXPECT_EQ(custom_value_of_output("\xD0\nok\n"), "\uFFFD");

    FirstLineScanner endless;
    std::string megabyte(1 << 20, '\0');
    for (int i = 0; i < 64; ++i) endless.take(megabyte);
    EXPECT_EQ(endless.value(), std::string(80, '\0')) << "a line of NULs is not blank";
}

class CustomScheduleTest : public ::testing::Test {
protected:
    using Instant = CustomSchedule::Instant;

    // Ids started at `at`, in order.
    std::vector<std::string> pass(Instant at) {
        std::vector<std::string> ids;
        for (const auto& read : schedule.start_due_reads(at, in_flight)) ids.push_back(read.id);
        return ids;
    }
    void finish(const std::string& id) { in_flight.remove(id); }
    void finish_all() {
        for (const auto& [id, button] : schedule.table()) finish(id);
    }

    Instant t0 = Instant{} + 1000s;
    CustomSchedule schedule;
    InFlightSet in_flight;
};

TEST_F(CustomScheduleTest, EachButtonAtMostOncePerIntervalFromTheStartOfItsRead) {
    schedule.replace_table({{"fast", {"a", 500ms}}, {"slow", {"b", 2000ms}}}, t0);
    EXPECT_EQ(pass(t0), (std::vector<std::string>{"fast", "slow"}));
    finish_all();
    EXPECT_TRUE(pass(t0 + 250ms).empty());
    EXPECT_EQ(pass(t0 + 500ms), std::vector<std::string>{"fast"});
    finish("fast");
    EXPECT_TRUE(pass(t0 + 750ms).empty());
    EXPECT_EQ(pass(t0 + 1000ms), std::vector<std::string>{"fast"});
    finish("fast");
    EXPECT_EQ(pass(t0 + 2000ms), (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(CustomScheduleTest, ARunningReadIsNotStartedAgainAndRunsInTheFirstPassAfterItEnds) {
    schedule.replace_table({{"hang", {"sleep 8", 500ms}}}, t0);
    EXPECT_EQ(pass(t0), std::vector<std::string>{"hang"});
    for (auto at : {t0 + 500ms, t0 + 2s, t0 + 5s}) EXPECT_TRUE(pass(at).empty());
    finish("hang");
    EXPECT_EQ(pass(t0 + 5250ms), std::vector<std::string>{"hang"});
    EXPECT_TRUE(in_flight.contains("hang"));
}

TEST_F(CustomScheduleTest, PauseMakesEveryButtonDueAgain) {
    schedule.replace_table({{"a", {"x", 10s}}, {"b", {"y", 10s}}}, t0);
    EXPECT_EQ(pass(t0).size(), 2u);
    finish_all();
    EXPECT_TRUE(pass(t0 + 1s).empty());
    schedule.pause();
    EXPECT_EQ(pass(t0 + 1250ms), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CustomScheduleTest, TableIsStaleWhenNeverBuiltOrThreeSecondsOld) {
    EXPECT_TRUE(schedule.table_stale(t0));
    schedule.replace_table({}, t0);
    EXPECT_FALSE(schedule.table_stale(t0 + 2999ms));
    EXPECT_TRUE(schedule.table_stale(t0 + 3s));
    schedule.pause();
    EXPECT_FALSE(schedule.table_stale(t0 + 2s)) << "a pause keeps the table";
}

TEST_F(CustomScheduleTest, RebuiltTableKeepsDueTimesOfRemainingIdsOnly) {
    schedule.replace_table({{"kept", {"x", 10s}}, {"gone", {"y", 10s}}}, t0);
    EXPECT_EQ(pass(t0).size(), 2u);
    finish_all();
    schedule.replace_table({{"kept", {"x2", 10s}}, {"new", {"z", 10s}}}, t0 + 3s);
    EXPECT_EQ(pass(t0 + 3s), std::vector<std::string>{"new"});
    finish("new");
    schedule.replace_table({{"kept", {"x2", 10s}}, {"gone", {"y", 10s}}}, t0 + 6s);
    EXPECT_EQ(pass(t0 + 6s), std::vector<std::string>{"gone"}) << "a removed id starts afresh";
    auto reads = schedule.start_due_reads(t0 + 10s, in_flight);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], (CustomRead{"kept", "x2"})) << "the edited command is run";
}

}  // namespace
}  // namespace vl
