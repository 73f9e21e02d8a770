#include "platform/linux/x11_input_keysyms.hpp"

#include <array>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace vl {
namespace {

constexpr std::array<unsigned long, 37> kNamedKeySyms = {
    XK_Control_L, XK_Shift_L, XK_Alt_L, XK_Super_L,
    XK_F1, XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7, XK_F8, XK_F9, XK_F10, XK_F11, XK_F12,
    XK_space, XK_Return, XK_Tab, XK_Escape, XK_BackSpace, XK_Delete,
    XK_Prior, XK_Next, XK_Home, XK_End,
    XK_Up, XK_Down, XK_Left, XK_Right,
    XK_Print,
    XF86XK_AudioPlay, XF86XK_AudioRaiseVolume, XF86XK_AudioLowerVolume, XF86XK_AudioMute,
    XF86XK_AudioNext, XF86XK_AudioPrev,
};
static_assert(kNamedKeySyms.size() == static_cast<std::size_t>(NamedKey::MediaPrevTrack) + 1);

}  // namespace

unsigned long keysym_for_named_key(NamedKey key) { return kNamedKeySyms[static_cast<std::size_t>(key)]; }

unsigned long keysym_for_character(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    switch (c) {
        case 0x08: return XK_BackSpace;
        case 0x09: return XK_Tab;
        case 0x0A: return XK_Linefeed;
        case 0x0D: return XK_Return;
        case 0x1B: return XK_Escape;
        case 0x7F: return XK_Delete;
        default: return 0x01000000UL | c;
    }
}

}  // namespace vl
