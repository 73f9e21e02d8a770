// The clipboard port: the PC clipboard as a set of formats that one
// operation opens, reads or replaces, and closes.
//
// Formats: a list of files (absolute paths), UTF-8 text, a PNG file, and a
// device-independent bitmap (a bitmap header, colour masks and pixels: a BMP
// file without its 14-byte file header). A session is the clipboard opened
// by one operation; what it sets is offered once the session ends.
// Backends: sim/memory_clipboard (in memory; the clipboard of a companion
// without a display, and the simulated one) and linux/x11_clipboard (X11
// selections, also under XWayland).
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

enum class ClipFormat { files, text, png, bitmap };

struct ClipboardFailure {
    enum class Kind { content_not_available, not_supported, occupied, conversion_failure, other };
    Kind kind = Kind::other;
    std::string description;  // for Kind::other

    static ClipboardFailure of(Kind kind) { return {kind, {}}; }
    static ClipboardFailure other(std::string description) { return {Kind::other, std::move(description)}; }
    // The text that pads and the dashboard see.
    std::string text() const;
};

template <class T>
using ClipResult = std::expected<T, ClipboardFailure>;

class ClipboardSession {
public:
    // Ends the session, as close() does when it has not been called.
    virtual ~ClipboardSession() = default;

    // Ends the session: what it set is offered from now on. Fails when the
    // clipboard would not take what was set (nothing else is offered then).
    virtual ClipResult<void> close() { return {}; }

    virtual bool has(ClipFormat format) = 0;
    // Text, PNG or bitmap bytes; content_not_available when the format is missing.
    virtual ClipResult<std::string> read_bytes(ClipFormat format) = 0;
    virtual ClipResult<std::vector<std::string>> read_files() = 0;

    // Removes every format; what is set afterwards is all the clipboard holds.
    virtual ClipResult<void> empty() = 0;
    // Adds or replaces one format beside those already there.
    virtual ClipResult<void> set_bytes(ClipFormat format, std::string bytes) = 0;
    virtual ClipResult<void> set_files(std::vector<std::string> paths) = 0;
};

class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    // Fails with occupied while another party holds the clipboard, and with
    // not_supported when this machine has no clipboard that can be reached.
    virtual ClipResult<std::unique_ptr<ClipboardSession>> open() = 0;

    // Every opening fails with not_supported (a Wayland session without
    // XWayland, an X display that cannot be reached).
    static std::unique_ptr<ClipboardPort> unavailable();
};

// The start-up choice (ports.hpp, select_clipboard_port): the in-memory
// clipboard when VELMORA_SIM asks for "clipboard"; else X11 on the display
// of $DISPLAY; else, without any display, the in-memory clipboard as the
// real one; a Wayland display without X11 has no clipboard here.

}  // namespace vl
