#include <thread>

#include <gtest/gtest.h>

#include "actions/input_context.hpp"
#include "actions/media_key.hpp"
#include "actions/shortcut.hpp"
#include "actions/text_input.hpp"
#include "platform/input_event_text.hpp"
#include "platform/sim/sim_input.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;

// A port whose input system cannot be reached.
class FailingPort final : public InputPort {
public:
    std::expected<std::unique_ptr<InputSession>, std::string> open_session() override {
        return std::unexpected("cannot open display \":9\"");
    }
};

TEST(MediaKey, ClicksTheMappedKey) {
    struct Case {
        const char* action;
        const char* key;
    } cases[] = {
        {"play_pause", "MediaPlayPause"}, {"volume_up", "VolumeUp"}, {"volume_down", "VolumeDown"},
        {"mute", "VolumeMute"},           {"next", "MediaNextTrack"}, {"prev", "MediaPrevTrack"},
    };
    for (const auto& c : cases) {
        SimInput port;
        InputState state(port);
        ASSERT_TRUE(press_media_key(state, c.action)) << c.action;
        EXPECT_EQ(event_texts(port.events()), (Texts{std::string(c.key) + " down", std::string(c.key) + " up"}));
    }
}

TEST(MediaKey, Failures) {
    auto no_input = InputPort::unavailable();
    InputState unavailable(*no_input);
    EXPECT_EQ(press_media_key(unavailable, "Play_Pause").error(), "Unsupported media key: Play_Pause");
    EXPECT_EQ(press_media_key(unavailable, "").error(), "Unsupported media key: ");
    SimInput port(SimInput::Options{.fail_at = 1});
    InputState state(port);
    EXPECT_EQ(press_media_key(state, "mute").error(), "Media key failed: " + kRefusedPress);
}

TEST(TypeText, TabsAndLineFeedsAreKeysEverythingElseIsText) {
    SimInput port;
    InputState state(port);
    ASSERT_TRUE(type_text(state, "a\tb\nc"));
    ASSERT_TRUE(type_text(state, "Жé😀\r"));
    EXPECT_EQ(event_texts(port.events()),
              (Texts{"text 'a' down", "text 'a' up", "Tab down", "Tab up", "text 'b' down", "text 'b' up",
                     "Return down", "Return up", "text 'c' down", "text 'c' up",
                     "text 'Ж' down", "text 'Ж' up", "text 'é' down", "text 'é' up",
                     "text '😀' down", "text '😀' up", "text '\\u{d}' down", "text '\\u{d}' up"}));
}

TEST(TypeText, NulSendsNothingAndRefusalsKeepWhatWasTaken) {
    SimInput port(SimInput::Options{.fail_at = 2});
    InputState state(port);
    EXPECT_EQ(type_text(state, std::string("ab\0c", 4)).error(),
              "Text input failed: you tried to simulate invalid input: (the text contained a null byte)");
    EXPECT_TRUE(port.events().empty());
    EXPECT_EQ(type_text(state, "xyz").error(), "Text input failed: " + kRefusedPress);
    EXPECT_EQ(event_texts(port.events()), (Texts{"text 'x' down", "text 'x' up"}));
}

// The context is made before the empty text is looked at.
TEST(TypeText, EmptyTextSendsNothingButNeedsInput) {
    SimInput port;
    InputState state(port);
    EXPECT_TRUE(type_text(state, ""));
    EXPECT_TRUE(port.events().empty());
    auto no_input = InputPort::unavailable();
    InputState unavailable(*no_input);
    EXPECT_EQ(type_text(unavailable, "").error(), "natv.inputInit|input simulation is unavailable");
}

TEST(InputContext, UnreachableInputFailsWithItsReason) {
    FailingPort failing;
    InputState state(failing);
    EXPECT_EQ(run_shortcut(state, "Ctrl+C").error(), "natv.inputInit|cannot open display \":9\"");
    EXPECT_EQ(press_media_key(state, "mute").error(), "natv.inputInit|cannot open display \":9\"");
    EXPECT_FALSE(probe_input(state));
    auto no_input = InputPort::unavailable();
    InputState unavailable(*no_input);
    EXPECT_FALSE(probe_input(unavailable));
    SimInput port;
    InputState available(port);
    EXPECT_TRUE(probe_input(available));
}

TEST(InputContext, EndingReleasesHeldKeysLastFirst) {
    SimInput port;
    {
        auto context = InputContext::create(port);
        ASSERT_TRUE(context);
        ASSERT_TRUE(context->key_down(NamedKey::Control));
        ASSERT_TRUE(context->key_down(U'a'));
        ASSERT_TRUE(context->key_down(U'b'));
        ASSERT_TRUE(context->key_up(U'a'));
    }
    EXPECT_EQ(event_texts(port.events()), (Texts{"Control down", "Unicode('a') down", "Unicode('b') down",
                                                 "Unicode('a') up", "Unicode('b') up", "Control up"}));
}

// Two sources pressing at once never interleave their key events.
TEST(InputContext, OperationsDoNotInterleave) {
    SimInput port;
    InputState state(port);
    auto press_many = [&](const char* shortcut) {
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(run_shortcut(state, shortcut));
    };
    std::thread other(press_many, "Shift+B");
    press_many("Ctrl+A");
    other.join();
    auto texts = event_texts(port.events());
    ASSERT_EQ(texts.size(), 1600u);
    for (std::size_t i = 0; i < texts.size(); i += 4) {
        Texts group(texts.begin() + i, texts.begin() + i + 4);
        bool whole = group == Texts{"Control down", "Unicode('a') down", "Unicode('a') up", "Control up"} ||
                     group == Texts{"Shift down", "Unicode('b') down", "Unicode('b') up", "Shift up"};
        ASSERT_TRUE(whole) << "at event " << i;
    }
}

}  // namespace
}  // namespace vl
