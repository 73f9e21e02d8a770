#include "audio/shared_opus_encode.hpp"

#include <algorithm>
#include <cstring>

namespace vl {

SharedOpusEncode::SharedOpusEncode(RelayOpusEncoder encoder, const OpusEncodeSettings& settings)
    : settings_(settings), encoder_(std::move(encoder)) {}

bool SharedOpusEncode::lines_up_locked(std::uint64_t position, std::size_t captureBytes) const {
    if (!next_position_ || captureBytes == 0) return true;
    if (position >= *next_position_) return (position - *next_position_) % captureBytes == 0;
    for (const Kept& k : kept_) {
        if (k.size > 0 && k.position == position) return true;
    }
    return false;
}

bool SharedOpusEncode::lines_up(std::uint64_t position, std::size_t captureBytes) const {
    std::lock_guard guard(lock_);
    return lines_up_locked(position, captureBytes);
}

std::optional<std::expected<EncodedPacket, std::string>> SharedOpusEncode::encode(std::uint64_t position,
                                                                                  std::size_t captureBytes,
                                                                                  std::span<const std::int16_t> frame,
                                                                                  std::span<std::uint8_t> out) {
    std::lock_guard guard(lock_);
    for (const Kept& k : kept_) {
        if (k.size == 0 || k.position != position) continue;
        std::size_t size = std::min(k.size, out.size());
        std::memcpy(out.data(), k.bytes.data(), size);
        return EncodedPacket{size, k.encodeTime};
    }
    if (next_position_ && (position < *next_position_ || !lines_up_locked(position, captureBytes))) {
        return std::nullopt;
    }
    auto started = std::chrono::steady_clock::now();
    auto size = encoder_.encode(frame, out);
    auto took = std::chrono::steady_clock::now() - started;
    if (!size) return std::unexpected(size.error());
    next_position_ = position + captureBytes;
    if (kept_.size() < kSharedPacketsKept) {
        kept_.emplace_back();
        newest_ = kept_.size() - 1;
    } else {
        newest_ = (newest_ + 1) % kept_.size();
    }
    Kept& k = kept_[newest_];
    k.position = position;
    k.size = std::min(*size, k.bytes.size());
    k.encodeTime = took;
    std::memcpy(k.bytes.data(), out.data(), k.size);
    return EncodedPacket{*size, took};
}

std::expected<RelayOpusEncoder, int> SharedOpusEncode::copy_encoder() const {
    std::lock_guard guard(lock_);
    return encoder_.copy();
}

std::shared_ptr<SharedOpusEncode> SharedOpusEncodes::add(RelayOpusEncoder encoder, const OpusEncodeSettings& settings) {
    auto encode = std::make_shared<SharedOpusEncode>(std::move(encoder), settings);
    std::lock_guard guard(lock_);
    std::erase_if(encodes_, [](const auto& weak) { return weak.expired(); });
    encodes_.push_back(encode);
    return encode;
}

std::shared_ptr<SharedOpusEncode> SharedOpusEncodes::find(const OpusEncodeSettings& settings, std::uint64_t position,
                                                          std::size_t captureBytes, const SharedOpusEncode* except) {
    std::lock_guard guard(lock_);
    for (const auto& weak : encodes_) {
        auto encode = weak.lock();
        if (!encode || encode.get() == except || !(encode->settings() == settings)) continue;
        if (encode->lines_up(position, captureBytes)) return encode;
    }
    return nullptr;
}

std::size_t SharedOpusEncodes::size() {
    std::lock_guard guard(lock_);
    std::erase_if(encodes_, [](const auto& weak) { return weak.expired(); });
    return encodes_.size();
}

}  // namespace vl
