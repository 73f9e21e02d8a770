// The clipboard subsystem's process-wide state, one per App (`app.clip`):
// the offer and blob stores, the clipboard port and CLIPBOARD_LOCK, which
// every clipboard access holds from before the clipboard is opened until
// after it is closed.
#pragma once

#include <mutex>

#include "clip/blob_stores.hpp"
#include "platform/clipboard.hpp"

namespace vl {

class ClipState {
public:
    ClipState(const Clock& clock, ClipboardPort& clipboard)
        : PENDING_UPLOADS(clock), SHARED_BLOBS(clock), clipboard(clipboard) {}
    ClipState(const ClipState&) = delete;
    ClipState& operator=(const ClipState&) = delete;

    OfferStore PENDING_UPLOADS;
    BlobStore SHARED_BLOBS;
    ClipboardPort& clipboard;
    std::mutex CLIPBOARD_LOCK;
};

}  // namespace vl
