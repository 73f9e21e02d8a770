#include <string>

#include <gtest/gtest.h>

#include "core/layout_document.hpp"
#include "util/file_io.hpp"
#include "util/json.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

// The nine default buttons in the compact form, keys sorted.
constexpr const char* kDefaultButtonsCompact =
    R"j([{"actionType":"shortcut","backgroundColor":"#334155","buttonKind":"action","icon":"lucide:copy","id":"btn_1","label":"Copy","shortcutValue":"Ctrl+C"},)j"
    R"j({"actionType":"shortcut","backgroundColor":"#334155","buttonKind":"action","icon":"lucide:clipboard","id":"btn_2","label":"Paste","shortcutValue":"Ctrl+V"},)j"
    R"j({"actionType":"shortcut","backgroundColor":"#2563eb","buttonKind":"action","icon":"lucide:camera","id":"btn_3","label":"Chụp hình","shortcutValue":"Ctrl+Shift+S"},)j"
    R"j({"actionType":"shortcut","backgroundColor":"#4f46e5","buttonKind":"action","icon":"lucide:search","id":"btn_4","label":"Tìm kiếm","shortcutValue":"Ctrl+F"},)j"
    R"j({"actionType":"media","backgroundColor":"#059669","buttonKind":"action","icon":"lucide:play","id":"btn_5","label":"Play/Pause","mediaAction":"play_pause"},)j"
    R"j({"actionType":"media","backgroundColor":"#059669","buttonKind":"action","icon":"lucide:volume-2","id":"btn_6","label":"Âm lượng (+)","mediaAction":"volume_up"},)j"
    R"j({"actionType":"media","backgroundColor":"#059669","buttonKind":"action","icon":"lucide:volume-1","id":"btn_7","label":"Âm lượng (-)","mediaAction":"volume_down"},)j"
    R"j({"actionType":"shortcut","backgroundColor":"#7c3aed","buttonKind":"action","icon":"lucide:terminal","id":"btn_8","label":"Terminal","shortcutValue":"Ctrl+Alt+T"},)j"
    R"j({"actionType":"shortcut","backgroundColor":"#e11d48","buttonKind":"action","icon":"lucide:lock","id":"btn_9","label":"Khóa máy","shortcutValue":"Meta+L"}])j";

Json parsed(const std::string& text) {
    auto doc = parse_strict(text);
    EXPECT_TRUE(doc) << text << ": " << (doc ? "" : doc.error());
    return doc.value_or(Json());
}

TEST(DefaultLayout, ByteForByteInBothForms) {
    std::string buttons = kDefaultButtonsCompact;
    EXPECT_EQ(dump_compact(default_layout()),
              R"({"buttons":)" + buttons + R"(,"cols":4,"pages":[{"buttons":)" + buttons + R"(,"id":"page_1"}],"rows":3})");

    auto pretty = read_file(VELMORA_FIXTURES "/layout/default_layout.json");
    ASSERT_TRUE(pretty);
    EXPECT_EQ(dump_pretty(default_layout()), *pretty);
}

TEST(DefaultLayout, ButtonsHaveSevenKeysAndPrecomposedLabels) {
    Json layout = default_layout();
    EXPECT_TRUE(layout["rows"].is_number_integer());
    EXPECT_TRUE(layout["cols"].is_number_integer());
    for (const auto& button : layout["buttons"]) {
        EXPECT_EQ(button.size(), 7u) << button.dump();
        std::string label = button["label"];
        EXPECT_EQ(nfc(label), label);
    }
    EXPECT_EQ(layout["pages"][0]["buttons"], layout["buttons"]);
}

TEST(NormalizeLayout, DefaultBecomesOneBoard) {
    auto normalized = normalize_layout(default_layout());
    ASSERT_TRUE(normalized);
    Json pages = default_layout()["pages"];
    Json board = {{"id", "board_1"}, {"name", "Board 1"}, {"rows", 3}, {"cols", 4},
                  {"pages", pages},  {"theme", nullptr},  {"accentColor", nullptr}};
    EXPECT_EQ((*normalized)["boards"], Json::array({board}));
    EXPECT_EQ((*normalized)["activeBoardId"], "board_1");
    EXPECT_EQ((*normalized)["rows"], 3);
    EXPECT_EQ((*normalized)["cols"], 4);
    EXPECT_TRUE((*normalized)["theme"].is_null());
    EXPECT_TRUE((*normalized)["accentColor"].is_null());
    EXPECT_EQ((*normalized)["pages"], pages);
    EXPECT_EQ((*normalized)["buttons"], default_layout()["buttons"]);
}

// The mirror and the board built from an empty legacy top level.
constexpr const char* kEmptyBoardResult =
    R"({"accentColor":null,"activeBoardId":"board_1","boards":[{"accentColor":null,"cols":3,"id":"board_1","name":"Board 1","pages":[{"buttons":[],"id":"page_1"}],"rows":3,"theme":null}],"buttons":[],"cols":3,"pages":[{"buttons":[],"id":"page_1"}],"rows":3,"theme":null})";

TEST(NormalizeLayout, RulesAsATableAndIdempotent) {
    struct Case {
        const char* what;
        const char* input;
        const char* expected;
    } cases[] = {
        {"null is an empty object", "null", kEmptyBoardResult},
        {"empty object", "{}", kEmptyBoardResult},
        {"legacy rows that are not non-negative integers",
         R"({"rows":2.0,"cols":"4","buttons":[{"id":"a"}]})",
         R"({"accentColor":null,"activeBoardId":"board_1","boards":[{"accentColor":null,"cols":3,"id":"board_1","name":"Board 1","pages":[{"buttons":[{"id":"a"}],"id":"page_1"}],"rows":3,"theme":null}],"buttons":[{"id":"a"}],"cols":3,"pages":[{"buttons":[{"id":"a"}],"id":"page_1"}],"rows":3,"theme":null})"},
        {"legacy zero kept, negative replaced, theme and accent copied",
         R"({"rows":0,"cols":-2,"theme":"dark","accentColor":"#ff0000","boards":[]})",
         R"({"accentColor":"#ff0000","activeBoardId":"board_1","boards":[{"accentColor":"#ff0000","cols":3,"id":"board_1","name":"Board 1","pages":[{"buttons":[],"id":"page_1"}],"rows":0,"theme":"dark"}],"buttons":[],"cols":3,"pages":[{"buttons":[],"id":"page_1"}],"rows":0,"theme":"dark"})"},
        {"huge legacy rows and legacy pages kept, boards that are no array ignored",
         R"({"rows":18446744073709551615,"boards":{"id":"x"},"pages":[{"id":"p","buttons":[{"id":"x"}]}],"buttons":[{"id":"old"}]})",
         R"({"accentColor":null,"activeBoardId":"board_1","boards":[{"accentColor":null,"cols":3,"id":"board_1","name":"Board 1","pages":[{"buttons":[{"id":"x"}],"id":"p"}],"rows":18446744073709551615,"theme":null}],"buttons":[{"id":"x"}],"cols":3,"pages":[{"buttons":[{"id":"x"}],"id":"p"}],"rows":18446744073709551615,"theme":null})"},
        {"unknown active id falls back to the first board",
         R"({"activeBoardId":"zz","boards":[{"id":"b1","rows":2,"cols":5,"pages":[{"id":"p1","buttons":[1]}]},{"id":"b2"}]})",
         R"({"accentColor":null,"activeBoardId":"b1","boards":[{"cols":5,"id":"b1","pages":[{"buttons":[1],"id":"p1"}],"rows":2},{"id":"b2","pages":[{"buttons":[],"id":"page_1"}]}],"buttons":[1],"cols":5,"pages":[{"buttons":[1],"id":"p1"}],"rows":2,"theme":null})"},
        {"active board mirrored with its values as they are",
         R"({"activeBoardId":"b2","boards":[{"id":"b1"},{"id":"b2","theme":"t","accentColor":"#111111","rows":"x","cols":2.0,"pages":[],"buttons":[{"id":"q"}]}]})",
         R"({"accentColor":"#111111","activeBoardId":"b2","boards":[{"id":"b1","pages":[{"buttons":[],"id":"page_1"}]},{"accentColor":"#111111","buttons":[{"id":"q"}],"cols":2.0,"id":"b2","pages":[{"buttons":[{"id":"q"}],"id":"page_1"}],"rows":"x","theme":"t"}],"buttons":[{"id":"q"}],"cols":2.0,"pages":[{"buttons":[{"id":"q"}],"id":"page_1"}],"rows":"x","theme":"t"})"},
        {"no string ids: board_1 and the first board",
         R"({"activeBoardId":7,"boards":[{"id":7,"rows":4},{"name":"n"}]})",
         R"({"accentColor":null,"activeBoardId":"board_1","boards":[{"id":7,"pages":[{"buttons":[],"id":"page_1"}],"rows":4},{"name":"n","pages":[{"buttons":[],"id":"page_1"}]}],"buttons":[],"cols":3,"pages":[{"buttons":[],"id":"page_1"}],"rows":4,"theme":null})"},
        {"a null board holds only pages", R"({"boards":[null]})",
         R"({"accentColor":null,"activeBoardId":"board_1","boards":[{"pages":[{"buttons":[],"id":"page_1"}]}],"buttons":[],"cols":3,"pages":[{"buttons":[],"id":"page_1"}],"rows":3,"theme":null})"},
        {"first page without a buttons array",
         R"({"boards":[{"id":"b","pages":[{"id":"p","buttons":"no"},{"id":"p2","buttons":[1]}]}]})",
         R"({"accentColor":null,"activeBoardId":"b","boards":[{"id":"b","pages":[{"buttons":"no","id":"p"},{"buttons":[1],"id":"p2"}]}],"buttons":[],"cols":3,"pages":[{"buttons":"no","id":"p"},{"buttons":[1],"id":"p2"}],"rows":3,"theme":null})"},
        {"first page that is not an object", R"({"boards":[{"id":"b","pages":["weird"]}]})",
         R"({"accentColor":null,"activeBoardId":"b","boards":[{"id":"b","pages":["weird"]}],"buttons":[],"cols":3,"pages":["weird"],"rows":3,"theme":null})"},
        {"top-level legacy keys are replaced by the mirror",
         R"({"rows":9,"cols":9,"theme":"old","pages":[{"id":"old"}],"buttons":[{"id":"old"}],"boards":[{"id":"b"}]})",
         R"({"accentColor":null,"activeBoardId":"b","boards":[{"id":"b","pages":[{"buttons":[],"id":"page_1"}]}],"buttons":[],"cols":3,"pages":[{"buttons":[],"id":"page_1"}],"rows":3,"theme":null})"},
        {"keys the native side does not use pass through",
         R"({"zExtra":[1.5,2,{"b":1,"a":0.1}],"gridUnit":3,"iconData":{"lucide:x":{"width":24,"height":24.0,"body":"<p/>"}},"activeBoardId":"b","boards":[{"id":"b","icon":"mdi:home","gridUnit":3,"name":"Main","pages":[{"name":"P","id":"p","buttons":[{"id":"k","weird":{"z":1,"a":2.0}}]}]}]})",
         R"({"accentColor":null,"activeBoardId":"b","boards":[{"gridUnit":3,"icon":"mdi:home","id":"b","name":"Main","pages":[{"buttons":[{"id":"k","weird":{"a":2.0,"z":1}}],"id":"p","name":"P"}]}],"buttons":[{"id":"k","weird":{"a":2.0,"z":1}}],"cols":3,"gridUnit":3,"iconData":{"lucide:x":{"body":"<p/>","height":24.0,"width":24}},"pages":[{"buttons":[{"id":"k","weird":{"a":2.0,"z":1}}],"id":"p","name":"P"}],"rows":3,"theme":null,"zExtra":[1.5,2,{"a":0.1,"b":1}]})"},
    };
    for (const auto& c : cases) {
        auto once = normalize_layout(parsed(c.input));
        ASSERT_TRUE(once) << c.what << ": " << once.error();
        EXPECT_EQ(dump_compact(*once), c.expected) << c.what;
        auto twice = normalize_layout(*once);
        ASSERT_TRUE(twice) << c.what;
        EXPECT_EQ(*twice, *once) << c.what;
    }
}

TEST(NormalizeLayout, DocumentsAndBoardsThatAreNotObjectsAreRefused) {
    for (const char* input : {"[]", "[{}]", "\"layout\"", "3", "true", R"({"boards":[{"id":"b"},[1]]})",
                              R"({"boards":["s"]})", R"({"boards":[false]})"}) {
        EXPECT_FALSE(normalize_layout(parsed(input))) << input;
    }
}

TEST(MigrateButtonsToPages, PagesOrOnePageOfButtons) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {R"({"pages":[5,"x"],"buttons":[1]})", R"([5,"x"])"},
        {R"({"pages":[],"buttons":[1]})", R"([{"buttons":[1],"id":"page_1"}])"},
        {R"({"pages":"x","buttons":"y"})", R"([{"buttons":[],"id":"page_1"}])"},
        {R"({})", R"([{"buttons":[],"id":"page_1"}])"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_compact(migrate_buttons_to_pages(parsed(c.input))), c.expected) << c.input;
}

}  // namespace
}  // namespace vl
