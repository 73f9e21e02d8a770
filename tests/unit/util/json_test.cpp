#include <gtest/gtest.h>

#include "util/adversarial_json.hpp"
#include "util/json.hpp"
#include "util/peak_memory.hpp"

namespace vl {
namespace {

TEST(JsonDump, SortedTreeAndFieldOrderRecords) {
    Json sorted = {{"zeta", 1}, {"alpha", 2}, {"Mid", 3}};
    EXPECT_EQ(dump_compact(sorted), R"({"Mid":3,"alpha":2,"zeta":1})");

    OrderedJson record;
    record["wsPort"] = 8089;
    record["webEnabled"] = false;
    record["webPort"] = 8090;
    EXPECT_EQ(dump_compact(record), R"({"wsPort":8089,"webEnabled":false,"webPort":8090})");
}

TEST(JsonDump, PrettyFormHasTwoBlanksAndNoFinalLineFeed) {
    OrderedJson doc;
    doc["a"] = OrderedJson::array({1, 2});
    doc["b"] = OrderedJson::object();
    doc["c"] = OrderedJson::array();
    doc["d"] = {{"x", nullptr}};
    EXPECT_EQ(dump_pretty(doc),
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": [],\n  \"d\": {\n    \"x\": null\n  }\n}");
}

TEST(JsonDump, NumberForms) {
    struct Case {
        Json value;
        const char* text;
    } cases[] = {
        {Json(static_cast<double>(0.3f)), "0.30000001192092896"},
        {Json(1.0), "1.0"},
        {Json(3), "3"},
        {Json(-7), "-7"},
        {Json(18446744073709551615ull), "18446744073709551615"},
        {Json(1e300), "1e+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_compact(c.value), c.text);
}

TEST(JsonDump, InvalidUtf8IsReplacedNotThrown) {
    Json value = std::string("a\xff" "b");
    EXPECT_EQ(dump_compact(value), "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_NO_THROW(dump_pretty(Json{{"k", std::string("\xc3")}}));
}

TEST(JsonParse, KeepsIntegersAndFloatsApart) {
    auto doc = parse_strict(R"({"i": 3, "f": 3.0, "n": -1, "big": 18446744073709551615})");
    ASSERT_TRUE(doc);
    EXPECT_TRUE((*doc)["i"].is_number_integer());
    EXPECT_TRUE((*doc)["f"].is_number_float());
    EXPECT_TRUE((*doc)["n"].is_number_integer());
    EXPECT_TRUE((*doc)["big"].is_number_unsigned());
    EXPECT_EQ(dump_compact(*doc), R"({"big":18446744073709551615,"f":3.0,"i":3,"n":-1})");
}

TEST(JsonParse, StrictReaderRefusals) {
    struct Case {
        std::string text;
        std::string error_part;
    } cases[] = {
        {R"({"a":1,"a":2})", "duplicate key \"a\""},
        {R"({"o":{"k":1,"k":1}})", "duplicate key \"k\""},
        {R"({"a":1} x)", "at byte"},
        {R"({"a":1}{})", "at byte"},
        {"", "at byte"},
        {"[1,", "at byte"},
        {"\"\xff\"", "at byte"},
        {std::string(129, '[') + std::string(129, ']'), "nesting deeper than 128 levels"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_strict(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << c.text << " -> " << parsed.error();
    }
}

TEST(JsonParse, DepthLimitIsInclusiveAndAdjustable) {
    std::string deep128 = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(parse_strict(deep128));
    EXPECT_FALSE(parse_json("[[[]]]", ParseOptions{.max_depth = 2}));
    EXPECT_TRUE(parse_json("[[]]", ParseOptions{.max_depth = 2}));
    EXPECT_TRUE(parse_strict("  {\"a\": [1, {\"b\": null}]}\n\t "));
}

TEST(JsonParse, LenientReaderKeepsLastDuplicate) {
    auto doc = parse_lenient(R"({"a":1,"a":2})");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["a"], 2);
}

TEST(JsonParse, NotesWhereKeysRepeat) {
    std::vector<std::string> repeated;
    const DuplicateKeyHook note = [&](std::span<const JsonPathSegment> object_path, std::string_view key) {
        repeated.push_back(json_pointer_text(object_path, key));
    };
    auto doc = parse_json(R"({"a":1,"s":[{"k":1},{"k":[],"k":{"x/y~":1,"x/y~":2}}],"a":3})",
                          ParseOptions{.on_duplicate_key = &note});
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(repeated, (std::vector<std::string>{"/s/1/k", "/s/1/k/x~1y~0", "/a"}));
    EXPECT_EQ(dump_compact(*doc), R"({"a":3,"s":[{"k":1},{"k":{"x/y~":2}}]})");
}

TEST(JsonParse, RepeatsDeepDownCostMemoryInProportionToTheText) {
    const std::string text = test::deep_repeats_value();
    ASSERT_GT(text.size(), 140'000u);
    std::size_t heard = 0;
    const DuplicateKeyHook count = [&](std::span<const JsonPathSegment> path, std::string_view key) {
        heard += path.size() == test::kDeepRepeatsDepth - 1 && key == "r";
    };
    auto growth = test::peak_growth_bytes([&] {
        EXPECT_TRUE(parse_json(text, ParseOptions{.on_duplicate_key = &count}));
        EXPECT_TRUE(parse_lenient(text));
    });
    ASSERT_TRUE(growth) << "/proc/self/clear_refs is not writable";
    EXPECT_EQ(heard, 7999u);
    EXPECT_LT(*growth, 40 * text.size()) << *growth << " bytes for a text of " << text.size();
}

TEST(JsonParse, OrderedReaderKeepsMemberOrder) {
    auto doc = parse_ordered_json(R"({"z":1,"a":{"y":2,"b":3}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(dump_compact(*doc), R"({"z":1,"a":{"y":2,"b":3}})");
    EXPECT_FALSE(parse_ordered_json(R"({"z":1,"z":1})"));
}

}  // namespace
}  // namespace vl
