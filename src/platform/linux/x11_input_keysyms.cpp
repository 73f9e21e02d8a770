#include "platform/linux/x11_input_keysyms.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace vl {

unsigned long keysym_for_named_key(NamedKey key) {
    switch (key) {
        case NamedKey::Control: return XK_Control_L;
        case NamedKey::Shift: return XK_Shift_L;
        case NamedKey::Alt: return XK_Alt_L;
        case NamedKey::Meta: return XK_Super_L;
        case NamedKey::F1: return XK_F1;
        case NamedKey::F2: return XK_F2;
        case NamedKey::F3: return XK_F3;
        case NamedKey::F4: return XK_F4;
        case NamedKey::F5: return XK_F5;
        case NamedKey::F6: return XK_F6;
        case NamedKey::F7: return XK_F7;
        case NamedKey::F8: return XK_F8;
        case NamedKey::F9: return XK_F9;
        case NamedKey::F10: return XK_F10;
        case NamedKey::F11: return XK_F11;
        case NamedKey::F12: return XK_F12;
        case NamedKey::Space: return XK_space;
        case NamedKey::Return: return XK_Return;
        case NamedKey::Tab: return XK_Tab;
        case NamedKey::Escape: return XK_Escape;
        case NamedKey::Backspace: return XK_BackSpace;
        case NamedKey::Delete: return XK_Delete;
        case NamedKey::PageUp: return XK_Prior;
        case NamedKey::PageDown: return XK_Next;
        case NamedKey::Home: return XK_Home;
        case NamedKey::End: return XK_End;
        case NamedKey::UpArrow: return XK_Up;
        case NamedKey::DownArrow: return XK_Down;
        case NamedKey::LeftArrow: return XK_Left;
        case NamedKey::RightArrow: return XK_Right;
        case NamedKey::PrintScr: return XK_Print;
        case NamedKey::MediaPlayPause: return XF86XK_AudioPlay;
        case NamedKey::VolumeUp: return XF86XK_AudioRaiseVolume;
        case NamedKey::VolumeDown: return XF86XK_AudioLowerVolume;
        case NamedKey::VolumeMute: return XF86XK_AudioMute;
        case NamedKey::MediaNextTrack: return XF86XK_AudioNext;
        case NamedKey::MediaPrevTrack: return XF86XK_AudioPrev;
    }
    return 0;
}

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
