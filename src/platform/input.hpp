// The keyboard input port: hands key events to the desktop as if typed.
//
// A session is one operation on the input system (a shortcut, a text); the
// logic above it (shortcuts, media keys, text) decides which events to send
// and in what order. Backends: sim/sim_input (recorded events) and
// linux/x11_input (XTest).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vl {

// The named keys, in their order; X(name) for each.
#define VL_NAMED_KEYS(X)                                                                                  \
    X(Control) X(Shift) X(Alt) X(Meta)                                                                    \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                            \
    X(Space) X(Return) X(Tab) X(Escape) X(Backspace) X(Delete)                                            \
    X(PageUp) X(PageDown) X(Home) X(End)                                                                  \
    X(UpArrow) X(DownArrow) X(LeftArrow) X(RightArrow)                                                    \
    X(PrintScr)                                                                                           \
    X(MediaPlayPause) X(VolumeUp) X(VolumeDown) X(VolumeMute) X(MediaNextTrack) X(MediaPrevTrack)

enum class NamedKey : std::uint8_t {
#define VL_NAMED_KEY_ENUM(name) name,
    VL_NAMED_KEYS(VL_NAMED_KEY_ENUM)
#undef VL_NAMED_KEY_ENUM
};

// A named key, or a character key: the key that the keyboard layout assigns
// to the character (a character the layout lacks is still produced).
using Key = std::variant<NamedKey, char32_t>;

// A key going down or up.
struct KeyEvent {
    Key key;
    bool down = true;
    bool operator==(const KeyEvent&) const = default;
};

// A character typed as itself, whatever the layout and held modifiers are.
struct UnicodeEvent {
    char32_t code_point = 0;
    bool down = true;
    bool operator==(const UnicodeEvent&) const = default;
};

using InputEvent = std::variant<KeyEvent, UnicodeEvent>;

// "Control", "F5", "Unicode('a')": the key's name in failure messages.
std::string key_name(const Key& key);

// "Control down", "Unicode('a') up", "text 'é' down": for logs and tests.
std::string describe_event(const InputEvent& event);

// The simulator's message when the system did not take an input request.
std::string input_failed_text(std::string_view reason);
inline constexpr std::string_view kEventsNotSent =
    "not all input events were sent. they may have been blocked by UIPI";

class InputSession {
public:
    virtual ~InputSession() = default;

    // Hands the events to the system in one batch, in order. On failure the
    // events before the refused one may already have been taken; the error is
    // the simulator's message (see input_failed_text).
    virtual std::expected<void, std::string> send(std::span<const InputEvent> events) = 0;

    // The end of the operation: waits until the system has taken every event
    // sent and reports a refusal that came after send returned.
    virtual std::expected<void, std::string> finish() { return {}; }
};

class InputPort {
public:
    virtual ~InputPort() = default;

    // Fails with the reason when the input system cannot be reached (no
    // display, no XTest): the port is unavailable for this operation.
    virtual std::expected<std::unique_ptr<InputSession>, std::string> open_session() = 0;

    // No input system on this machine: every session fails to open with
    // "input simulation is unavailable".
    static std::unique_ptr<InputPort> unavailable();
};

}  // namespace vl
