#include "platform/clipboard.hpp"


namespace vl {
namespace {

class UnavailableClipboard final : public ClipboardPort {
public:
    ClipResult<std::unique_ptr<ClipboardSession>> open() override {
        return std::unexpected(ClipboardFailure::of(ClipboardFailure::Kind::not_supported));
    }
};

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

std::unique_ptr<ClipboardPort> ClipboardPort::unavailable() { return std::make_unique<UnavailableClipboard>(); }

}  // namespace vl
