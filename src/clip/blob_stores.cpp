#include "clip/blob_stores.hpp"

#include <array>
#include <cstddef>
#include <cstdlib>

#include "util/log.hpp"
#include "util/random.hpp"

namespace vl {
namespace {

template <class Map>
void prune_expired(Map& map, Clock::Monotonic now) {
    std::erase_if(map, [now](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace

std::string new_blob_id() {
    auto id = random_hex(16);
    if (!id) {
        log_line("error", "clip", "no random bytes from the operating system: " + id.error());
        std::abort();
    }
    return std::move(*id);
}

std::string blob_url(std::string_view id) {
    std::string url(kBlobUrlPrefix);
    url.append(id);
    return url;
}

void OfferStore::prune(Clock::Monotonic now) { prune_expired(slots_, now); }

std::string OfferStore::store(UploadSlot slot) {
    std::string id = new_blob_id();
    {
        std::lock_guard guard(lock_);
        auto now = clock_.monotonic_now();
        prune(now);
        slot.expires = now + kBlobLifetime;
        slots_.insert_or_assign(id, std::move(slot));
    }
    return blob_url(id);
}

std::expected<UploadSlot, std::string> OfferStore::take(const std::string& id) {
    std::lock_guard guard(lock_);
    prune(clock_.monotonic_now());
    auto found = slots_.find(id);
    if (found == slots_.end()) return std::unexpected(std::string(kClipExpired));
    UploadSlot slot = std::move(found->second);
    slots_.erase(found);
    return slot;
}

void BlobStore::prune(Clock::Monotonic now) { prune_expired(blobs_, now); }

std::string BlobStore::register_blob(BlobSource source, std::string mime) {
    std::string id = new_blob_id();
    std::lock_guard guard(lock_);
    auto now = clock_.monotonic_now();
    prune(now);
    blobs_.insert_or_assign(id, SharedBlob{std::move(mime), std::move(source), now + kBlobLifetime});
    return blob_url(id);
}

std::expected<SharedBlob, std::string> BlobStore::look_up(const std::string& id) {
    std::lock_guard guard(lock_);
    prune(clock_.monotonic_now());
    auto found = blobs_.find(id);
    if (found == blobs_.end()) return std::unexpected(std::string(kClipExpired));
    return found->second;
}

}  // namespace vl
