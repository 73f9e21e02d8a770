#include "clip/blob_stores.hpp"

#include <cstdlib>

#include "clip/clip_limits.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace vl {
namespace {

std::size_t bytes_held(const UploadSlot& slot) { return slot.name.size() + slot.from.size(); }

std::size_t bytes_held(const SharedBlob& blob) {
    if (const auto* bytes = std::get_if<BlobBytes>(&blob.source)) return (*bytes)->size();
    return std::get<std::filesystem::path>(blob.source).native().size();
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

void DropReport::add(std::size_t dropped, Clock::Monotonic now) {
    unreported_ += dropped;
    if (unreported_ == 0 || (last_ && now - *last_ < kStoreDropLogInterval)) return;
    log_line("warn", "clip",
             "store of " + std::string(what_) + " full: dropped the " + std::to_string(unreported_) + " oldest");
    unreported_ = 0;
    last_ = now;
}

MapBounds OfferStore::default_bounds() { return {kOfferStoreMaxEntries, kOfferStoreMaxBytes}; }

OfferStore::OfferStore(const Clock& clock, MapBounds bounds) : clock_(clock), slots_(bounds) {}

std::string OfferStore::store(UploadSlot slot) {
    std::string id = new_blob_id();
    {
        std::lock_guard guard(lock_);
        auto now = clock_.monotonic_now();
        slots_.prune(now);
        slot.expires = now + kBlobLifetime;
        std::size_t bytes = bytes_held(slot);
        drops_.add(slots_.insert(id, std::move(slot), bytes, now + kBlobLifetime), now);
    }
    return blob_url(id);
}

std::expected<UploadSlot, std::string> OfferStore::take(const std::string& id) {
    std::lock_guard guard(lock_);
    slots_.prune(clock_.monotonic_now());
    UploadSlot* found = slots_.find(id);
    if (found == nullptr) return std::unexpected(std::string(kClipExpired));
    UploadSlot slot = std::move(*found);
    slots_.erase(id);
    return slot;
}

void OfferStore::put_back(const std::string& id, UploadSlot slot) {
    std::lock_guard guard(lock_);
    auto now = clock_.monotonic_now();
    slots_.prune(now);
    if (slot.expires <= now) return;
    const Clock::Monotonic expires = slot.expires;
    std::size_t bytes = bytes_held(slot);
    drops_.add(slots_.insert(id, std::move(slot), bytes, expires), now);
}

MapBounds BlobStore::default_bounds() { return {kBlobStoreMaxEntries, kBlobStoreMaxBytes}; }

BlobStore::BlobStore(const Clock& clock, MapBounds bounds) : clock_(clock), blobs_(bounds) {}

std::string BlobStore::register_blob(BlobSource source, std::string mime) {
    std::string id = new_blob_id();
    std::lock_guard guard(lock_);
    auto now = clock_.monotonic_now();
    blobs_.prune(now);
    SharedBlob blob{std::move(mime), std::move(source), now + kBlobLifetime};
    std::size_t bytes = bytes_held(blob);
    drops_.add(blobs_.insert(id, std::move(blob), bytes, now + kBlobLifetime), now);
    return blob_url(id);
}

std::expected<SharedBlob, std::string> BlobStore::look_up(const std::string& id) {
    std::lock_guard guard(lock_);
    blobs_.prune(clock_.monotonic_now());
    const SharedBlob* found = blobs_.find(id);
    if (found == nullptr) return std::unexpected(std::string(kClipExpired));
    return *found;
}

bool BlobStore::renew(const std::string& id) {
    std::lock_guard guard(lock_);
    auto now = clock_.monotonic_now();
    blobs_.prune(now);
    SharedBlob* found = blobs_.find(id);
    if (found == nullptr) return false;
    found->expires = now + kBlobLifetime;
    return blobs_.renew(id, found->expires);
}

}  // namespace vl
