#include "platform/clipboard.hpp"

#include <cstdlib>

#include "platform/port_selection.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/sim/memory_clipboard.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

class UnavailableClipboard final : public ClipboardPort {
public:
    ClipResult<std::unique_ptr<ClipboardSession>> open() override {
        return std::unexpected(ClipboardFailure::of(ClipboardFailure::Kind::not_supported));
    }
};

bool has_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string ClipboardFailure::text() const {
    switch (kind) {
        case Kind::content_not_available:
            return "The clipboard contents were not available in the requested format or the clipboard is empty.";
        case Kind::not_supported:
            return "The selected clipboard is not supported with the current system configuration.";
        case Kind::occupied:
            return "The native clipboard is not accessible due to being held by another party.";
        case Kind::conversion_failure:
            return "The image or the text that was about the be transferred to/from the clipboard could not be "
                   "converted to the appropriate format.";
        case Kind::other: break;
    }
    return "Unknown error while interacting with the clipboard: " + description;
}

std::unique_ptr<ClipboardPort> unavailable_clipboard() { return std::make_unique<UnavailableClipboard>(); }

std::unique_ptr<ClipboardPort> select_clipboard_port() {
    return select_port<ClipboardPort>(
        "clipboard",
        []() -> std::unique_ptr<ClipboardPort> {
            if (has_environment("DISPLAY")) {
                auto x11 = connect_x11_clipboard();
                if (x11) return std::move(*x11);
                log_line("warn", "clip", "no clipboard: " + x11.error());
                return unavailable_clipboard();
            }
            if (has_environment("WAYLAND_DISPLAY")) {
                log_line("warn", "clip", "no clipboard: a Wayland session without X11 (XWayland) is not supported");
                return unavailable_clipboard();
            }
            return std::make_unique<MemoryClipboard>();
        },
        [] { return std::make_unique<MemoryClipboard>(); });
}

}  // namespace vl
