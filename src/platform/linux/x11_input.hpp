// Input through the XTEST extension of an X server (Xorg, Xvfb or XWayland).
//
// The key set and its order come from the Windows keyboard-input model that
// the buttons were designed for; here each piece maps onto X11 as follows.
//
//   Windows                               X11 (keysym, then its keycode)
//   VK_CONTROL / VK_SHIFT / VK_MENU       Control_L / Shift_L / Alt_L
//   VK_LWIN                               Super_L
//   VK_F1 ... VK_F12                      F1 ... F12
//   VK_SPACE, VK_RETURN, VK_TAB           space, Return, Tab
//   VK_ESCAPE, VK_BACK, VK_DELETE         Escape, BackSpace, Delete
//   VK_PRIOR / VK_NEXT, VK_HOME / VK_END  Prior / Next, Home / End
//   VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT     Up, Down, Left, Right
//   VK_SNAPSHOT                           Print
//   VK_MEDIA_PLAY_PAUSE (0xB3)            XF86AudioPlay
//   VK_VOLUME_UP / DOWN / MUTE            XF86AudioRaiseVolume / XF86AudioLowerVolume / XF86AudioMute
//   VK_MEDIA_NEXT_TRACK / PREV_TRACK      XF86AudioNext / XF86AudioPrev
//   the layout's virtual key for a        the keycode that carries the character's keysym on
//     character (VkKeyScan)                 any level, without adding modifiers
//   a character the layout lacks, and     a spare keycode (one with no keysym at all) mapped to
//     every KEYEVENTF_UNICODE event         the character's keysym on every level for the session,
//                                           then restored to no keysym
//   UTF-16 units of KEYEVENTF_UNICODE     code points: one event pair per character
//   SendInput of a batch                  XTestFakeKeyEvent per event, queued in order; the
//                                           operation's events leave together in its one round
//                                           trip (XSync) at the end (nothing waits between them)
//   fewer events inserted than sent       an X protocol error or a lost connection during the batch
//   input-simulator initialisation        opening the display and finding XTEST; without either
//                                           the session cannot be opened (the port is unavailable)
//
// On Windows a media key acts by itself: the system changes the master volume
// (2 % a press) or steers the current media session. An X server without a
// media-key handler (a plain window manager) does nothing with XF86 keys, so
// a "media" button does not press them where the system's own action can be
// done directly:
//
//   media button                          Linux
//   volume_up / volume_down               the volume port: the default sink's level +/- 2 %
//   mute                                  the volume port: the default sink's mute toggled
//   play_pause / next / prev              the media port's current session (MPRIS), and
//                                           the XF86 key only when there is none or it refuses
//   keys named in a shortcut, and the     XTest key presses as in the table above
//     pads' fallback of "media_control"
//
// Named keys that the keyboard map lacks (media keys on a bare server) go
// through a spare keycode as well. A spare keycode is remapped only after a
// short pause, and restored at the end of the session after one, so that
// clients translate the events sent before with the mapping they were sent
// with. The sessions share one display connection, opened by the first and
// kept with the keyboard map (read again when the server announces a change
// of it); a lost connection fails the operation, never ends the process, and
// the next session connects anew. libX11 and libXtst are loaded by the first
// connection (x11_library.hpp), and not at all without a display to open.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "platform/input.hpp"

namespace vl {

class X11Input final : public InputPort {
public:
    // An empty name means the display of $DISPLAY.
    explicit X11Input(std::string display_name = {});
    ~X11Input() override;

    // The port when a session can be opened now; null (logged) when not.
    static std::unique_ptr<X11Input> connect_if_available(std::string display_name = {});

    std::expected<std::unique_ptr<InputSession>, std::string> open_session() override;

    class Connection;

private:
    std::expected<std::unique_ptr<Connection>, std::string> connect() const;

    std::string display_name_;
    std::mutex mutex_;  // one session at a time on the connection
    std::unique_ptr<Connection> connection_;
};

}  // namespace vl
