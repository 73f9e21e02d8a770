#include "audio/relay_wire.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "util/little_endian.hpp"

namespace vl {
namespace {

constexpr std::size_t kReportPayload = 10;
constexpr std::size_t kRequestPayload = 1;

void put_magic(RelayBytes& out, std::string_view magic) { out.insert(out.end(), magic.begin(), magic.end()); }

void put_u16(RelayBytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_bytes(RelayBytes& out, RelayByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

bool has_magic(RelayByteView bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::uint32_t read_u32_le(RelayByteView bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::uint8_t RelayHello::start_level() const {
    if (quality == kRelayHelloDefaultQuality) return 1;
    return std::min<std::uint8_t>(quality, 3);
}

std::optional<RelayHello> read_relay_hello(RelayByteView bytes) {
    if (bytes.size() < kRelayHelloSize || !has_magic(bytes, kRelayHelloMagic) || bytes[4] < 2) return std::nullopt;
    return RelayHello{bytes[4], bytes[5], bytes[6], bytes[7]};
}

RelayBytes encode_legacy_header(std::uint32_t sample_rate, std::uint16_t channels) {
    RelayBytes out;
    out.reserve(kRelayLegacyHeaderSize);
    put_magic(out, kRelayLegacyMagic);
    put_u32(out, sample_rate);
    put_u16(out, channels);
    put_u16(out, 16);
    return out;
}

RelayBytes encode_stream_header(const RelayStreamHeader& header) {
    RelayBytes out;
    out.reserve(kRelayStreamHeaderSize);
    put_magic(out, kRelayStreamMagic);
    put_u32(out, header.sample_rate);
    out.push_back(header.channels);
    out.push_back(static_cast<std::uint8_t>(header.codec));
    out.push_back(header.level);
    out.push_back(header.frame_ms);
    put_u32(out, header.session_id);
    put_u16(out, header.udp_port);
    put_u16(out, 0);
    return out;
}

RelayBytes begin_relay_frame(std::uint8_t type, std::uint16_t payload_length) {
    RelayBytes out;
    out.reserve(kRelayFrameHeaderSize + payload_length);
    out.push_back(type);
    put_u16(out, payload_length);
    return out;
}

RelayBytes encode_stream_format_frame(std::uint8_t level, std::uint8_t channels, std::uint8_t frame_ms,
                                      std::uint8_t flags, std::uint32_t bitrate) {
    RelayBytes out = begin_relay_frame(static_cast<std::uint8_t>(RelayFrameType::stream_format), 8);
    out.push_back(level);
    out.push_back(channels);
    out.push_back(frame_ms);
    out.push_back(flags);
    put_u32(out, bitrate);
    return out;
}

RelayBytes encode_transport_frame(std::uint8_t mode) {
    RelayBytes out = begin_relay_frame(static_cast<std::uint8_t>(RelayFrameType::transport), 1);
    out.push_back(mode);
    return out;
}

std::expected<RelayBytes, std::string> encode_audio_frame(std::uint32_t sequence, std::uint32_t timestamp,
                                                          RelayByteView data) {
    if (data.size() > kRelayMaxFramePayload - kRelayAudioPrefixSize) {
        return std::unexpected(fmt::format("audio frame of {} bytes exceeds the frame limit", data.size()));
    }
    auto length = static_cast<std::uint16_t>(data.size() + kRelayAudioPrefixSize);
    RelayBytes out = begin_relay_frame(static_cast<std::uint8_t>(RelayFrameType::audio), length);
    put_u32(out, sequence);
    put_u32(out, timestamp);
    put_bytes(out, data);
    return out;
}

std::expected<RelayBytes, std::string> encode_audio_datagram(std::uint32_t session_id, std::uint32_t sequence,
                                                             std::uint32_t timestamp, RelayByteView packet) {
    if (packet.size() > kRelayMaxOpusPacket) {
        return std::unexpected(fmt::format("audio packet of {} bytes exceeds the packet limit", packet.size()));
    }
    RelayBytes out;
    out.reserve(kRelayDatagramPrefixSize + packet.size());
    put_u32(out, session_id);
    put_u32(out, sequence);
    put_u32(out, timestamp);
    put_bytes(out, packet);
    return out;
}

RelayErrorFrame relay_error_frame(std::string_view text) {
    RelayErrorFrame frame;
    std::copy(kRelayErrorMagic.begin(), kRelayErrorMagic.end(), frame.magic.begin());
    frame.text = text.substr(0, kRelayMaxErrorText);
    auto length = static_cast<std::uint16_t>(frame.text.size());
    frame.length = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
    return frame;
}

RelayBytes encode_relay_error(std::string_view text) {
    RelayErrorFrame frame = relay_error_frame(text);
    RelayBytes out;
    out.reserve(frame.magic.size() + frame.length.size() + frame.text.size());
    put_bytes(out, frame.magic);
    put_bytes(out, frame.length);
    out.insert(out.end(), frame.text.begin(), frame.text.end());
    return out;
}

std::uint16_t read_u16_le_at(RelayByteView payload, std::size_t index) {
    std::size_t at = index * 2;
    return static_cast<std::uint16_t>(payload[at] | payload[at + 1] << 8);
}

std::vector<RelayClientFrame> RelayFrameReader::feed(RelayByteView bytes) {
    std::vector<RelayClientFrame> frames;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (header_seen_ < kRelayFrameHeaderSize) {
            header_[header_seen_++] = bytes[at++];
        } else {
            // A payload is taken in one piece: the part the frame reads is
            // kept, the rest only counted.
            std::size_t length = frame_length();
            std::size_t take = std::min(length - payload_seen_, bytes.size() - at);
            std::size_t keep_end = std::min(kept_payload_bytes(), payload_seen_ + take);
            for (std::size_t i = payload_seen_; i < keep_end; ++i) kept_[i] = bytes[at + (i - payload_seen_)];
            payload_seen_ += take;
            at += take;
        }
        if (header_seen_ == kRelayFrameHeaderSize &&
            payload_seen_ == frame_length()) {
            frames.push_back(finish_frame());
            header_seen_ = 0;
            payload_seen_ = 0;
        }
    }
    return frames;
}

std::size_t RelayFrameReader::frame_length() const { return read_u16_le_at(RelayByteView(header_).subspan(1), 0); }

std::size_t RelayFrameReader::kept_payload_bytes() const {
    switch (static_cast<RelayFrameType>(header_[0])) {
        case RelayFrameType::receiver_report: return kReportPayload;
        case RelayFrameType::transport_request: return kRequestPayload;
        default: return 0;
    }
}

RelayClientFrame RelayFrameReader::finish_frame() const {
    std::uint8_t type = header_[0];
    auto length = static_cast<std::uint16_t>(frame_length());
    if (type == static_cast<std::uint8_t>(RelayFrameType::receiver_report) && length >= kReportPayload) {
        ReceiverReport report;
        for (std::size_t i = 0; i < report.r.size(); ++i) report.r[i] = read_u16_le_at(kept_, i);
        return report;
    }
    if (type == static_cast<std::uint8_t>(RelayFrameType::transport_request) && length >= kRequestPayload) {
        return TransportRequest{kept_[0]};
    }
    return SkippedFrame{type, length};
}

std::optional<std::string> RelayFrameReader::unfinished() const {
    if (header_seen_ == 0) return std::nullopt;
    if (header_seen_ < kRelayFrameHeaderSize) {
        return fmt::format("control frame header cut short: {} of {} bytes", header_seen_, kRelayFrameHeaderSize);
    }
    std::size_t length = frame_length();
    return fmt::format("control frame of type {} cut short: {} of {} payload bytes", header_[0], payload_seen_,
                       length);
}

std::optional<RelayRegistration> read_relay_registration(RelayByteView datagram) {
    if (datagram.size() < kRelayRegistrationSize || !has_magic(datagram, kRelayRegisterMagic)) return std::nullopt;
    RelayRegistration registration;
    std::copy_n(datagram.begin() + 4, 4, registration.id_bytes.begin());
    registration.session_id = read_u32_le(registration.id_bytes);
    return registration;
}

std::array<std::uint8_t, kRelayAckSize> encode_registration_ack(const RelayRegistration& registration) {
    std::array<std::uint8_t, kRelayAckSize> ack{};
    std::copy(kRelayAckMagic.begin(), kRelayAckMagic.end(), ack.begin());
    std::copy(registration.id_bytes.begin(), registration.id_bytes.end(), ack.begin() + 4);
    return ack;
}

}  // namespace vl
