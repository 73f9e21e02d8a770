#include "link/envelope.hpp"

#include <string>

#include <gtest/gtest.h>

#include "util/adversarial_json.hpp"
#include "util/peak_memory.hpp"

namespace vl {
namespace {

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(EnvelopeWriter, WritesTypeThenPayloadCompactly) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"absent payload", encode_ws_message("pong"), R"({"type":"pong","payload":null})"},
        {"null payload", encode_ws_message("kicked", Json(nullptr)), R"({"type":"kicked","payload":null})"},
        {"map keys sorted", encode_ws_message("toast", Json{{"kind", "error"}, {"error", "x"}}),
         R"({"type":"toast","payload":{"error":"x","kind":"error"}})"},
        {"record keeps field order", encode_ws_message("clip_ack", OrderedJson{{"reqId", 1}, {"ok", true}}),
         R"({"type":"clip_ack","payload":{"reqId":1,"ok":true}})"},
        {"float shortest form", encode_ws_message("master_volume", Json{{"volume", 0.5}}),
         R"({"type":"master_volume","payload":{"volume":0.5}})"},
        {"invalid UTF-8 replaced", encode_ws_message("toast", Json("a\xff")),
         "{\"type\":\"toast\",\"payload\":\"a\xEF\xBF\xBD\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(EnvelopeReader, AcceptsObjectAndArrayForms) {
    struct Case {
        const char* text;
        const char* type;
        std::optional<Json> payload;
    };
    const Case cases[] = {
        {R"({"payload":{},"type":"ping","extra":1})", "ping", Json::object()},
        {R"({"type":"ping"})", "ping", std::nullopt},
        {R"({"type":"ping","payload":null})", "ping", std::nullopt},
        {R"(["ping",null])", "ping", std::nullopt},
        {R"(["press",{"id":"b1"}])", "press", Json{{"id", "b1"}}},
        {" {\"type\":\"x\",\"payload\":[1,2]} \n", "x", Json{1, 2}},
        // Only the envelope's own keys must be unique.
        {R"({"type":"x","extra":1,"extra":2})", "x", std::nullopt},
        {R"({"type":"x","payload":{"a":1,"a":2}})", "x", Json{{"a", 2}}},
    };
    for (const auto& c : cases) {
        auto message = read_ws_message(c.text);
        ASSERT_TRUE(message) << c.text;
        EXPECT_EQ(message->type, c.type) << c.text;
        EXPECT_EQ(message->payload, c.payload) << c.text;
    }
}

TEST(EnvelopeReader, RefusesEverythingElse) {
    const std::string cases[] = {
        "",
        "ping",
        "{",
        R"({"payload":1})",
        R"({"type":1})",
        R"({"type":null,"payload":1})",
        R"(["ping"])",
        R"(["ping",1,2])",
        R"([1,null])",
        R"([])",
        R"("ping")",
        "42",
        R"({"type":"ping"} x)",
        R"({"type":"ping"}{"type":"ping"})",
        R"({"type":"a","type":"b"})",
        R"({"type":"a","payload":1,"payload":2})",
        "\xEF\xBB\xBF{\"type\":\"ping\"}",
    };
    for (const auto& text : cases) EXPECT_FALSE(read_ws_message(text)) << text;
}

TEST(EnvelopeReader, NestingLimitCountsTheEnvelopeAsFirstLevel) {
    // The envelope array plus 126 levels inside its payload: 127 in all.
    std::string deepest = R"(["x",)" + nested_arrays(126) + "]";
    EXPECT_TRUE(read_ws_message(deepest));
    std::string too_deep = R"(["x",)" + nested_arrays(127) + "]";
    EXPECT_FALSE(read_ws_message(too_deep));

    std::string object_form = R"({"type":"x","payload":)" + nested_arrays(126) + "}";
    EXPECT_TRUE(read_ws_message(object_form));
    std::string object_too_deep = R"({"type":"x","payload":)" + nested_arrays(127) + "}";
    EXPECT_FALSE(read_ws_message(object_too_deep));
}

TEST(EnvelopeReader, RepeatsInsideThePayloadCostMemoryInProportionToTheFrame) {
    const std::string frame = R"({"type":"ping","payload":)" + test::deep_repeats_value() + "}";
    auto growth = test::peak_growth_bytes([&] {
        auto message = read_ws_message(frame);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->type, "ping");
    });
    ASSERT_TRUE(growth) << "/proc/self/clear_refs is not writable";
    EXPECT_LT(*growth, 40 * frame.size()) << *growth << " bytes for a frame of " << frame.size();
}

}  // namespace
}  // namespace vl
