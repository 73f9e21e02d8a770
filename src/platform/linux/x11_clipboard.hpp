// The clipboard of an X display (X11, or XWayland under Wayland): the
// CLIPBOARD selection, on a connection and a hidden window of the port's
// own, served by a thread of its own, independent of any window shell.
//
// Mapping of the clipboard formats onto selection targets:
//   files  -> text/uri-list and x-special/gnome-copied-files ("copy" and file:// URIs)
//   text   -> UTF8_STRING, text/plain;charset=utf-8, text/plain (read also: STRING, TEXT)
//   png    -> image/png
//   bitmap -> image/bmp (the bitmap with a 14-byte BMP file header before it)
// TARGETS lists what is offered. Reading asks the owner for one target and
// takes INCR transfers; what a session sets is owned by the port and served
// to other programs, in INCR pieces when large. A session that sets a format
// without emptying first keeps offering what the clipboard held: the formats
// of another owner are fetched and offered beside the new one.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/clipboard.hpp"

namespace vl {

// Connects to the display (of $DISPLAY when none is named); the reason when it cannot.
std::expected<std::unique_ptr<ClipboardPort>, std::string> connect_x11_clipboard(const char* display_name = nullptr);

}  // namespace vl
