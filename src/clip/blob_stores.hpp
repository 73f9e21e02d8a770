// The two in-memory stores that join a clipboard message and the HTTP
// request that carries its bytes, each keyed by a blob id: announced uploads
// (`PENDING_UPLOADS`) and what the PC offers for download (`SHARED_BLOBS`).
// Every entry lives 300 seconds on the monotonic clock; expired entries are
// pruned at the next access of their store, under its lock. Each store is
// bounded in entries and bytes (clip_limits.hpp): the oldest go first.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "clip/expiring_map.hpp"
#include "util/clock.hpp"

namespace vl {

inline constexpr std::chrono::seconds kBlobLifetime{300};
inline constexpr std::string_view kBlobUrlPrefix = "/blob/";
inline constexpr std::string_view kClipExpired = "natv.clipExpired|";

// 32 lower-case hex digits from 16 bytes of the operating system's random
// generator. Without one the process stops: a guessable id would hand the
// PC's clipboard files to anyone on the network.
std::string new_blob_id();

// "/blob/<id>"
std::string blob_url(std::string_view id);

struct UploadSlot {
    std::string name;  // sanitised, never empty
    std::string from;  // the sender's registered name, or empty
    Clock::Monotonic expires{};
    std::uint64_t size = 0;
    bool isFile = true;
    bool paste = false;
};

using BlobBytes = std::shared_ptr<const std::string>;

// In-memory bytes shared by reference (a download never copies them), or a
// file that is opened only when it is downloaded.
using BlobSource = std::variant<BlobBytes, std::filesystem::path>;

struct SharedBlob {
    std::string mime;
    BlobSource source;
    Clock::Monotonic expires{};
};

// Says, at most once per interval, how many entries a full store dropped.
class DropReport {
public:
    explicit DropReport(std::string_view what) : what_(what) {}
    void add(std::size_t dropped, Clock::Monotonic now);

private:
    std::string_view what_;
    std::size_t unreported_ = 0;
    std::optional<Clock::Monotonic> last_{};
};

class OfferStore {
public:
    explicit OfferStore(const Clock& clock, MapBounds bounds = default_bounds());
    static MapBounds default_bounds();

    // Stores the offer under a new id (drawn before the lock), expiring 300 s
    // from now, and returns its URL.
    std::string store(UploadSlot slot);
    // Removes and returns the offer; kClipExpired when there is none.
    std::expected<UploadSlot, std::string> take(const std::string& id);
    // Returns a taken offer that could not be served yet, with its own expiry.
    void put_back(const std::string& id, UploadSlot slot);

private:
    const Clock& clock_;
    std::mutex lock_;
    ExpiringMap<UploadSlot> slots_;
    DropReport drops_{"offers"};
};

class BlobStore {
public:
    explicit BlobStore(const Clock& clock, MapBounds bounds = default_bounds());
    static MapBounds default_bounds();

    // `register_blob`: stores the item for 300 s and returns its URL.
    std::string register_blob(BlobSource source, std::string mime);
    // A copy of the entry (the bytes by a new reference); kClipExpired when there is none.
    std::expected<SharedBlob, std::string> look_up(const std::string& id);
    // Gives the entry 300 s from now again; false when it has gone.
    bool renew(const std::string& id);

private:
    const Clock& clock_;
    std::mutex lock_;
    ExpiringMap<SharedBlob> blobs_;
    DropReport drops_{"blobs"};
};

}  // namespace vl
