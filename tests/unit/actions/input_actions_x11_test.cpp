// Shortcut, media and text buttons through the dispatcher and the main
// thread to a real X server (platform/x11_recorder.hpp): the keys, their
// order and their keysyms as the server saw them.
#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "platform/linux/x11_input.hpp"
// Last: it brings Xlib's macros.
#include "platform/x11_recorder.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;
using InputActionsX11Test = WithXvfb;

ActionStep step(std::string type, std::string value) {
    ActionStep s;
    s.action_type = type;
    if (type == "shortcut") s.shortcut_value = std::move(value);
    if (type == "media") s.media_action = std::move(value);
    if (type == "text") s.text_value = std::move(value);
    return s;
}

TEST_F(InputActionsX11Test, ButtonsPressTheirKeysInOrder) {
    X11Input port(xvfb_.display());
    TestApp app({.other_input = &port});
    KeyRecorder recorder(xvfb_.display());
    auto sequence = test_button("keys", "page");
    sequence.steps = {step("shortcut", "Ctrl+Shift+Esc"), step("shortcut", "F5"), step("media", "play_pause"),
                      step("text", "a\tЖ\n"), step("shortcut", "Alt+ж")};
    ASSERT_TRUE(app.run(run_button_action(app.app, sequence)));
    EXPECT_EQ(recorder.stop(),
              (Texts{"Control_L down", "Shift_L down", "Escape down", "Escape up", "Shift_L up", "Control_L up",
                     "F5 down", "F5 up", "XF86AudioPlay down", "XF86AudioPlay up",
                     "a down", "a up", "Tab down", "Tab up", "U0416 down", "U0416 up", "Return down", "Return up",
                     "Alt_L down", "U0436 down", "U0436 up", "Alt_L up"}));
    EXPECT_EQ(recorder.current_map(), recorder.initial_map());
}

TEST_F(InputActionsX11Test, AShortcutThatDoesNotParsePressesNothing) {
    X11Input port(xvfb_.display());
    TestApp app({.other_input = &port});
    KeyRecorder recorder(xvfb_.display());
    auto bad = test_button("bad", "shortcut");
    bad.shortcut_value = "Ctrl+Foo";
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.run(run_button_action(app.app, bad)).error(), "Unrecognized key token: 'Foo'");
    testing::internal::GetCapturedStderr();
    // The next key press is the only one the server sees (Play/Pause with no
    // media session falls back to its key).
    auto media = test_button("play", "media");
    media.media_action = "play_pause";
    ASSERT_TRUE(app.run(run_button_action(app.app, media)));
    EXPECT_EQ(recorder.stop(), (Texts{"XF86AudioPlay down", "XF86AudioPlay up"}));
}

}  // namespace
}  // namespace vl
