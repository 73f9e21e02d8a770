// The XTest backend against a real X server (x11_recorder.hpp).
#include <algorithm>

#include <gtest/gtest.h>

#include "actions/input_context.hpp"
#include "actions/media_key.hpp"
#include "actions/shortcut.hpp"
#include "actions/text_input.hpp"
#include "platform/linux/x11_input.hpp"
// Last: it brings Xlib's macros.
#include "platform/x11_recorder.hpp"
#include <X11/keysym.h>

namespace vl {
namespace {

using Texts = std::vector<std::string>;

using X11InputTest = WithXvfb;

TEST_F(X11InputTest, ShortcutsMediaKeysAndTextReachTheServer) {
    X11Input port(xvfb_.display());
    InputState state(port);
    KeyRecorder recorder(xvfb_.display());
    ASSERT_TRUE(probe_input(state));
    ASSERT_TRUE(run_shortcut(state, "Ctrl+Shift+A"));
    ASSERT_TRUE(press_media_key(state, "volume_up"));
    ASSERT_TRUE(run_shortcut(state, "Alt+ж"));
    ASSERT_TRUE(type_text(state, "aé\tЖ\n😀"));
    EXPECT_EQ(recorder.stop(),
              (Texts{"Control_L down", "Shift_L down", "a down", "a up", "Shift_L up", "Control_L up",
                     "XF86AudioRaiseVolume down", "XF86AudioRaiseVolume up",
                     "Alt_L down", "U0436 down", "U0436 up", "Alt_L up",
                     "a down", "a up", "eacute down", "eacute up", "Tab down", "Tab up", "U0416 down", "U0416 up",
                     "Return down", "Return up", "U1F600 down", "U1F600 up"}));
    EXPECT_EQ(recorder.current_map(), recorder.initial_map());
}

// More distinct characters than spare key codes: codes are lent again, and
// every character still arrives as itself.
TEST_F(X11InputTest, LongTextsReuseSpareKeyCodes) {
    X11Input port(xvfb_.display());
    InputState state(port);
    KeyRecorder recorder(xvfb_.display());
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ÄÖÜ";
    ASSERT_TRUE(type_text(state, text));
    Texts expected;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
                             "r", "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7",
                             "8", "9", "Adiaeresis", "Odiaeresis", "Udiaeresis"}) {
        expected.push_back(std::string(name) + " down");
        expected.push_back(std::string(name) + " up");
    }
    EXPECT_EQ(recorder.stop(), expected);
    EXPECT_EQ(recorder.current_map(), recorder.initial_map());
}

// Xlib's default ends the process when a connection breaks; a lost server
// must only fail the operation.
TEST_F(X11InputTest, ALostServerFailsTheOperationOnly) {
    X11Input port(xvfb_.display());
    auto session = port.open_session();
    ASSERT_TRUE(session) << session.error();
    xvfb_.stop();
    const InputEvent click[] = {KeyEvent{NamedKey::Return, true}, KeyEvent{NamedKey::Return, false}};
    auto sent = (*session)->send(click);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "simulating input failed: (the connection to the X server was lost)");
    session->reset();
    InputState state(port);
    EXPECT_FALSE(probe_input(state));
}

KeyCode first_key_without_keysyms(Display* display) {
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    KeyCode found = 0;
    for (int code = min_code; code <= max_code && found == 0; ++code) {
        const KeySym* syms = map + (code - min_code) * per_code;
        if (std::all_of(syms, syms + per_code, [](KeySym sym) { return sym == NoSymbol; })) found = static_cast<KeyCode>(code);
    }
    XFree(map);
    return found;
}

// The port keeps its connection between operations: it must follow a change
// of the keyboard map made by another client, and a server that restarted.
TEST_F(X11InputTest, LaterOperationsFollowTheKeyboardMapAndAServerRestart) {
    Xvfb server(Xvfb::Restartable{});
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    X11Input port(server.display());
    InputState state(port);
    {
        KeyRecorder recorder(server.display());
        ASSERT_TRUE(run_shortcut(state, "Ctrl+A"));
        // Another client moves "a" off its key: the key now types "b".
        Display* other = XOpenDisplay(server.display().c_str());
        ASSERT_NE(other, nullptr);
        KeyCode a_key = XKeysymToKeycode(other, XK_a);
        int per_code = 0;
        KeySym* old_syms = XGetKeyboardMapping(other, a_key, 1, &per_code);
        std::vector<KeySym> b_syms(static_cast<std::size_t>(per_code), XK_b);
        XChangeKeyboardMapping(other, a_key, per_code, b_syms.data(), 1);
        // ... and gives F13 a key that had none, which the port may no longer lend.
        KeyCode taken = first_key_without_keysyms(other);
        std::vector<KeySym> f13_syms(static_cast<std::size_t>(per_code), XK_F13);
        XChangeKeyboardMapping(other, taken, per_code, f13_syms.data(), 1);
        XSync(other, False);
        const auto given = recorder.current_map().at(taken);
        ASSERT_EQ(given.front(), static_cast<KeySym>(XK_F13));
        ASSERT_TRUE(run_shortcut(state, "Ctrl+A"));
        ASSERT_TRUE(type_text(state, "é"));
        EXPECT_EQ(recorder.current_map().at(taken), given);
        XChangeKeyboardMapping(other, a_key, per_code, old_syms, 1);
        XFree(old_syms);
        XCloseDisplay(other);
        EXPECT_EQ(recorder.stop(), (Texts{"Control_L down", "a down", "a up", "Control_L up",  //
                                          "Control_L down", "a down", "a up", "Control_L up",  //
                                          "eacute down", "eacute up"}));
    }
    server.restart();
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start again";
    KeyRecorder recorder(server.display());
    ASSERT_TRUE(run_shortcut(state, "Ctrl+A"));
    EXPECT_EQ(recorder.stop(), (Texts{"Control_L down", "a down", "a up", "Control_L up"}));
}

TEST(X11Input, WithoutADisplayInputIsUnavailable) {
    X11Input port(":4242");
    InputState state(port);
    EXPECT_FALSE(probe_input(state));
    EXPECT_EQ(run_shortcut(state, "Ctrl+C").error(), "natv.inputInit|cannot open display \":4242\"");
    EXPECT_EQ(X11Input::connect_if_available(":4242"), nullptr);
}

}  // namespace
}  // namespace vl
