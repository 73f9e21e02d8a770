#include <gtest/gtest.h>

#include "platform/input_event_text.hpp"
#include "platform/sim/sim_input.hpp"
#include "platform/sim/sim_knobs.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;

TEST(SimKnobs, ParsesKeyValueLists) {
    auto knobs = SimKnobs::parse(" volume = 0.5 ;muted=1;; fail=;db=-6.02;mode=device");
    ASSERT_TRUE(knobs) << knobs.error();
    EXPECT_EQ(*knobs->number_or("volume", 1.0), 0.5);
    EXPECT_EQ(*knobs->number_or("db", 0.0), -6.02);
    EXPECT_EQ(*knobs->flag_or("muted", false), true);
    EXPECT_EQ(*knobs->flag_or("hw", false), false);
    EXPECT_EQ(knobs->text("fail"), "");
    EXPECT_EQ(knobs->text("mode"), "device");
    EXPECT_EQ(knobs->text("absent"), std::nullopt);
    EXPECT_EQ(*knobs->unsigned_or("absent", 7), 7u);
}

TEST(SimKnobs, RefusesMalformedKnobs) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"fail_at", "knob 'fail_at' is not of the form key=value"},
        {"=3", "knob '=3' is not of the form key=value"},
        {"fail_at=1;fail_at=2", "knob fail_at is given twice"},
    };
    for (const auto& c : cases) {
        auto knobs = SimKnobs::parse(c.text);
        ASSERT_FALSE(knobs) << c.text;
        EXPECT_EQ(knobs.error(), c.error);
    }
    auto knobs = SimKnobs::parse("n=x;f=2;u=-1");
    ASSERT_TRUE(knobs);
    EXPECT_EQ(knobs->number_or("n", 0).error(), "knob n: 'x' is not a valid number");
    EXPECT_EQ(knobs->flag_or("f", false).error(), "knob f: '2' is not 0 or 1");
    EXPECT_FALSE(knobs->unsigned_or("u", 0));
    EXPECT_EQ(knobs->reject_unknown({"n", "f"}), "unknown knob u");
}

TEST(SimInput, OptionsFromKnobs) {
    EXPECT_EQ(SimInput::options_from_knobs("")->fail_at, 0u);
    EXPECT_EQ(SimInput::options_from_knobs(" fail_at = 3 ")->fail_at, 3u);
    EXPECT_EQ(SimInput::options_from_knobs("failat=3").error(), "VELMORA_SIM_INPUT: unknown knob failat");
    EXPECT_EQ(SimInput::options_from_knobs("fail_at=x").error(),
              "VELMORA_SIM_INPUT: knob fail_at: 'x' is not a valid number");
}

// Only the N-th press of the whole process fails, counted across sessions;
// the events before it in the same batch are taken.
TEST(SimInput, FailsTheNthPressOnly) {
    SimInput port(SimInput::Options{.fail_at = 3});
    const InputEvent first[] = {KeyEvent{NamedKey::Control, true}, KeyEvent{NamedKey::Control, false},
                                UnicodeEvent{U'a', true}, UnicodeEvent{U'a', false}};
    const InputEvent second[] = {KeyEvent{U'b', false}, KeyEvent{U'b', true}, KeyEvent{U'c', true}};
    ASSERT_TRUE((*port.open_session())->send(first));
    auto refused = (*port.open_session())->send(second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kRefusedPress);
    EXPECT_TRUE((*port.open_session())->send(second));
    EXPECT_EQ(event_texts(port.events()),
              (Texts{"Control down", "Control up", "text 'a' down", "text 'a' up", "Unicode('b') up",
                     "Unicode('b') up", "Unicode('b') down", "Unicode('c') down"}));
}

TEST(InputPort, KeyAndEventNames) {
    EXPECT_EQ(key_name(NamedKey::PrintScr), "PrintScr");
    EXPECT_EQ(key_name(NamedKey::F12), "F12");
    EXPECT_EQ(key_name(NamedKey::MediaPrevTrack), "MediaPrevTrack");
    EXPECT_EQ(key_name(U'я'), "Unicode('я')");
    EXPECT_EQ(key_name(U'\''), "Unicode('\\'')");
    EXPECT_EQ(key_name(U'\x7'), "Unicode('\\u{7}')");
    EXPECT_EQ(describe_event(UnicodeEvent{U'\r', false}), "text '\\u{d}' up");
}

}  // namespace
}  // namespace vl
