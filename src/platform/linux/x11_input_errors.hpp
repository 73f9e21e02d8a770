// Xlib reports errors through process-wide handlers, shared with the window
// shell's own connection. These keep the input sessions' errors to the
// sessions, and pass everything else on to the handlers installed before.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/x11_library.hpp"

namespace vl {

// While alive, X protocol errors on `display` are noted instead of reported.
class ErrorTrap {
public:
    ErrorTrap(const X11Library& x, Display* display);
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    ~ErrorTrap();

    // The first error seen, as a reason text.
    std::optional<std::string> error() const;

private:
    std::lock_guard<std::mutex> guard_;
};

// Xlib's default for a lost connection ends the process. A watched
// connection is let go instead (its session then fails the operation).
class ConnectionLossGuard {
public:
    static void watch(const X11Library& x, Display* display);
    static void forget(Display* display);
};

}  // namespace vl
