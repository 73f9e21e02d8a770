#include "platform/linux/x11_library.hpp"

#include "platform/shared_library.hpp"

namespace vl {
namespace {

// The sonames of the ABIs that the headers describe.
constexpr const char* kX11Soname = "libX11.so.6";
constexpr const char* kXTestSoname = "libXtst.so.6";

bool bind_core(SharedLibrary& lib, X11Library& t) {
    return lib.bind(t.open_display, "XOpenDisplay") && lib.bind(t.close_display, "XCloseDisplay") &&
           lib.bind(t.sync, "XSync") && lib.bind(t.flush, "XFlush") && lib.bind(t.pending, "XPending") &&
           lib.bind(t.events_queued, "XEventsQueued") &&
           lib.bind(t.next_event, "XNextEvent") && lib.bind(t.free, "XFree") &&
           lib.bind(t.set_error_handler, "XSetErrorHandler") &&
           lib.bind(t.set_io_error_handler, "XSetIOErrorHandler") &&
           lib.bind(t.set_io_error_exit_handler, "XSetIOErrorExitHandler") &&
           lib.bind(t.get_error_text, "XGetErrorText");
}

bool bind_keyboard(SharedLibrary& lib, X11Library& t) {
    return lib.bind(t.display_keycodes, "XDisplayKeycodes") &&
           lib.bind(t.get_keyboard_mapping, "XGetKeyboardMapping") &&
           lib.bind(t.change_keyboard_mapping, "XChangeKeyboardMapping") &&
           lib.bind(t.refresh_keyboard_mapping, "XRefreshKeyboardMapping") &&
           lib.bind(t.keysym_to_keycode, "XKeysymToKeycode");
}

bool bind_selections(SharedLibrary& lib, X11Library& t) {
    return lib.bind(t.create_simple_window, "XCreateSimpleWindow") && lib.bind(t.select_input, "XSelectInput") &&
           lib.bind(t.intern_atom, "XInternAtom") && lib.bind(t.get_atom_name, "XGetAtomName") &&
           lib.bind(t.get_selection_owner, "XGetSelectionOwner") &&
           lib.bind(t.set_selection_owner, "XSetSelectionOwner") &&
           lib.bind(t.convert_selection, "XConvertSelection") && lib.bind(t.send_event, "XSendEvent") &&
           lib.bind(t.change_property, "XChangeProperty") && lib.bind(t.delete_property, "XDeleteProperty") &&
           lib.bind(t.get_window_property, "XGetWindowProperty") &&
           lib.bind(t.max_request_size, "XMaxRequestSize") &&
           lib.bind(t.extended_max_request_size, "XExtendedMaxRequestSize");
}

std::expected<X11Library, std::string> load_x11() {
    return open_library_table<X11Library>(kX11Soname, [](SharedLibrary& lib, X11Library& t) {
        return bind_core(lib, t) && bind_keyboard(lib, t) && bind_selections(lib, t);
    });
}

std::expected<XTestLibrary, std::string> load_xtest() {
    return open_library_table<XTestLibrary>(kXTestSoname, [](SharedLibrary& lib, XTestLibrary& t) {
        return lib.bind(t.query_extension, "XTestQueryExtension") && lib.bind(t.fake_key_event, "XTestFakeKeyEvent");
    });
}

}  // namespace

std::expected<const X11Library*, std::string> x11_library() {
    static const auto loaded = load_x11();
    return kept_table(loaded);
}

std::expected<const XTestLibrary*, std::string> xtest_library() {
    static const auto loaded = load_xtest();
    return kept_table(loaded);
}

}  // namespace vl
