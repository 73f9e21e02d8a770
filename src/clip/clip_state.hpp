// The clipboard subsystem's process-wide state, one per App (`app.clip`):
// the offer and blob stores, the clipboard port and CLIPBOARD_LOCK, which
// every clipboard access holds from before the clipboard is opened until
// after it is closed; the image work and the blob of the clipboard's image
// (one per content); the count of uploads in progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "clip/blob_stores.hpp"
#include "clip/image_work.hpp"
#include "platform/clipboard.hpp"
#include "util/sha256.hpp"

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

    // The clipboard image as last registered: a "clip_get" of the same
    // content answers the same blob instead of encoding it again.
    struct SharedImage {
        Sha256Digest content{};  // of the PNG or the bitmap it was made from
        bool from_bitmap = false;
        std::string id;
        std::uint64_t size = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    std::mutex IMAGE_LOCK;  // held while an image is decoded or encoded, and over shared_image
    std::optional<SharedImage> shared_image;
    ImageWorkSlot image_work;

    std::atomic<std::size_t> uploads{0};
    std::atomic<std::size_t> image_uploads{0};
};

}  // namespace vl
