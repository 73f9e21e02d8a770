// Xlib's and XTest's functions that the input and clipboard backends use,
// from the libraries opened when such a backend first connects to a display:
// a run without a display, or whose input and clipboard are simulated, maps
// neither libX11 nor libxcb and what they depend on.
#pragma once

#include <expected>
#include <string>

// Last: Xlib's macros (None, Bool, ...) clash with headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vl {

struct X11Library {
    decltype(&::XOpenDisplay) open_display;
    decltype(&::XCloseDisplay) close_display;
    decltype(&::XSync) sync;
    decltype(&::XFlush) flush;
    decltype(&::XPending) pending;
    decltype(&::XEventsQueued) events_queued;
    decltype(&::XNextEvent) next_event;
    decltype(&::XFree) free;
    decltype(&::XSetErrorHandler) set_error_handler;
    decltype(&::XSetIOErrorHandler) set_io_error_handler;
    decltype(&::XSetIOErrorExitHandler) set_io_error_exit_handler;
    decltype(&::XGetErrorText) get_error_text;
    // Keyboard map (input)
    decltype(&::XDisplayKeycodes) display_keycodes;
    decltype(&::XGetKeyboardMapping) get_keyboard_mapping;
    decltype(&::XChangeKeyboardMapping) change_keyboard_mapping;
    decltype(&::XRefreshKeyboardMapping) refresh_keyboard_mapping;
    decltype(&::XKeysymToKeycode) keysym_to_keycode;
    // Selections (clipboard)
    decltype(&::XCreateSimpleWindow) create_simple_window;
    decltype(&::XSelectInput) select_input;
    decltype(&::XInternAtom) intern_atom;
    decltype(&::XGetAtomName) get_atom_name;
    decltype(&::XGetSelectionOwner) get_selection_owner;
    decltype(&::XSetSelectionOwner) set_selection_owner;
    decltype(&::XConvertSelection) convert_selection;
    decltype(&::XSendEvent) send_event;
    decltype(&::XChangeProperty) change_property;
    decltype(&::XDeleteProperty) delete_property;
    decltype(&::XGetWindowProperty) get_window_property;
    decltype(&::XMaxRequestSize) max_request_size;
    decltype(&::XExtendedMaxRequestSize) extended_max_request_size;
};

// libX11, or why it cannot be loaded.
std::expected<const X11Library*, std::string> x11_library();

struct XTestLibrary {
    decltype(&::XTestQueryExtension) query_extension;
    decltype(&::XTestFakeKeyEvent) fake_key_event;
};

// libXtst, or why it cannot be loaded.
std::expected<const XTestLibrary*, std::string> xtest_library();

}  // namespace vl
