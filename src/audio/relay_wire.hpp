// Every byte on the audio relay port: the client hello, the legacy and
// version-2 stream headers, the error frame, the control frames of both
// directions, the UDP registration with its acknowledgement and the UDP
// audio datagrams. Integers are unsigned little-endian; magics are four
// ASCII bytes without a terminator. Pure functions on byte buffers: the
// listeners and sessions do the I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vl {

using RelayBytes = std::vector<std::uint8_t>;
using RelayByteView = std::span<const std::uint8_t>;

inline constexpr std::uint16_t kRelayPort = 8091;

inline constexpr std::string_view kRelayHelloMagic = "VLH2";
inline constexpr std::string_view kRelayLegacyMagic = "VLA1";
inline constexpr std::string_view kRelayStreamMagic = "VLA2";
inline constexpr std::string_view kRelayErrorMagic = "VLE1";
inline constexpr std::string_view kRelayRegisterMagic = "VLU2";
inline constexpr std::string_view kRelayAckMagic = "VLK2";

inline constexpr std::size_t kRelayHelloSize = 8;
inline constexpr std::size_t kRelayLegacyHeaderSize = 12;
inline constexpr std::size_t kRelayStreamHeaderSize = 20;
inline constexpr std::size_t kRelayFrameHeaderSize = 3;
inline constexpr std::size_t kRelayMaxFramePayload = 65535;
inline constexpr std::size_t kRelayMaxErrorText = 65535;
// Sequence number and timestamp ahead of the audio data of a type-1 frame.
inline constexpr std::size_t kRelayAudioPrefixSize = 8;
inline constexpr std::size_t kRelayMaxOpusPacket = 1200;
inline constexpr std::size_t kRelayRegistrationSize = 8;
inline constexpr std::size_t kRelayAckSize = 8;
// Session id, sequence number and timestamp ahead of a datagram's packet.
inline constexpr std::size_t kRelayDatagramPrefixSize = 12;
// What the UDP loop reads of one datagram at most.
inline constexpr std::size_t kRelayDatagramReadLimit = 64;

// Control frame types, server to client then client to server.
enum class RelayFrameType : std::uint8_t {
    audio = 1,
    stream_format = 2,
    transport = 3,
    receiver_report = 16,
    transport_request = 17,
};

enum class RelayCodec : std::uint8_t { opus = 1, pcm = 2 };

// Payload byte of a transport frame.
enum class RelayTransport : std::uint8_t { tcp = 0, udp = 1 };

// Stream-format frame flag bits.
inline constexpr std::uint8_t kRelayFormatLossProtection = 0x01;
inline constexpr std::uint8_t kRelayFormatStruggling = 0x02;

// ---- client hello ----------------------------------------------------------

inline constexpr std::uint8_t kRelayHelloUdp = 0x01;         // flags bit 0
inline constexpr std::uint8_t kRelayHelloMono = 0x02;        // flags bit 1
inline constexpr std::uint8_t kRelayHelloOpus = 0x01;        // codecs bit 0
inline constexpr std::uint8_t kRelayHelloPcm = 0x02;         // codecs bit 1
inline constexpr std::uint8_t kRelayHelloDefaultQuality = 255;

struct RelayHello {
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
    std::uint8_t codecs = 0;
    std::uint8_t quality = 0;  // as sent

    bool receives_udp() const { return (flags & kRelayHelloUdp) != 0; }
    bool prefers_mono() const { return (flags & kRelayHelloMono) != 0; }
    bool decodes_opus() const { return (codecs & kRelayHelloOpus) != 0; }
    bool plays_pcm() const { return (codecs & kRelayHelloPcm) != 0; }
    // The level to start at: 255 ("default") is 1, anything above 3 is 3.
    std::uint8_t start_level() const;
};

// The version-2 hello in the first eight bytes; nullopt selects the legacy
// mode (fewer bytes, another magic, a version below 2). Bytes past the
// eighth are not looked at.
std::optional<RelayHello> read_relay_hello(RelayByteView bytes);

// ---- server to client ------------------------------------------------------

// The 12-byte legacy header; the raw 16-bit samples follow it.
RelayBytes encode_legacy_header(std::uint32_t sample_rate, std::uint16_t channels);

struct RelayStreamHeader {
    std::uint32_t sample_rate = 0;
    std::uint8_t channels = 0;
    RelayCodec codec = RelayCodec::opus;
    std::uint8_t level = 0;
    std::uint8_t frame_ms = 0;
    std::uint32_t session_id = 0;
    std::uint16_t udp_port = 0;  // 0: UDP is not offered
};

// The 20-byte version-2 header (its two reserved bytes zero).
RelayBytes encode_stream_header(const RelayStreamHeader& header);

// A new buffer with a control frame's three header bytes, room reserved for
// the payload that the caller appends.
RelayBytes begin_relay_frame(std::uint8_t type, std::uint16_t payload_length);

// The whole 11-byte stream-format frame.
RelayBytes encode_stream_format_frame(std::uint8_t level, std::uint8_t channels, std::uint8_t frame_ms,
                                      std::uint8_t flags, std::uint32_t bitrate);

// The whole 4-byte transport frame.
RelayBytes encode_transport_frame(std::uint8_t mode);

// A type-1 frame: sequence number, timestamp, then the data; an error when
// the data does not fit a frame's 16-bit length.
std::expected<RelayBytes, std::string> encode_audio_frame(std::uint32_t sequence, std::uint32_t timestamp,
                                                          RelayByteView data);

// A UDP audio datagram: session id, sequence number, timestamp, one Opus
// packet; an error when the packet is longer than an Opus packet may be.
std::expected<RelayBytes, std::string> encode_audio_datagram(std::uint32_t session_id, std::uint32_t sequence,
                                                             std::uint32_t timestamp, RelayByteView packet);

// The error frame in its three pieces, as they are written: the magic, the
// length, and the text cut to its first 65535 bytes.
struct RelayErrorFrame {
    std::array<std::uint8_t, 4> magic{};
    std::array<std::uint8_t, 2> length{};
    std::string_view text;
};
RelayErrorFrame relay_error_frame(std::string_view text);
// The same, as one buffer.
RelayBytes encode_relay_error(std::string_view text);

// ---- client to server ------------------------------------------------------

// The index-th 16-bit little-endian field of a payload; the caller makes
// sure the payload holds it.
std::uint16_t read_u16_le_at(RelayByteView payload, std::size_t index);

struct ReceiverReport {
    std::array<std::uint16_t, 5> r{};  // r0 … r4

    bool operator==(const ReceiverReport&) const = default;
};

struct TransportRequest {
    std::uint8_t mode = 0;  // 0: TCP from now on; anything else: UDP may be used again

    bool tcp_only() const { return mode == 0; }
    bool operator==(const TransportRequest&) const = default;
};

// A frame the server does not act on: an unknown type, or a report or
// request whose payload is too short. Skipped by its length.
struct SkippedFrame {
    std::uint8_t type = 0;
    std::uint16_t length = 0;

    bool operator==(const SkippedFrame&) const = default;
};

using RelayClientFrame = std::variant<ReceiverReport, TransportRequest, SkippedFrame>;

// Reads the client's control frames as their bytes arrive, in pieces of any
// size. A frame comes out when its last byte is in. Memory stays a few
// bytes whatever the lengths say: only the payload bytes that a frame's
// meaning needs are kept, the rest are counted off.
class RelayFrameReader {
public:
    // The frames completed by these bytes, in order.
    std::vector<RelayClientFrame> feed(RelayByteView bytes);

    // nullopt when the bytes so far end on a frame boundary; otherwise what
    // is missing of the frame under way (for a stream that ended there).
    std::optional<std::string> unfinished() const;

private:
    std::size_t frame_length() const;
    std::size_t kept_payload_bytes() const;
    RelayClientFrame finish_frame() const;

    std::array<std::uint8_t, kRelayFrameHeaderSize> header_{};
    std::size_t header_seen_ = 0;
    std::size_t payload_seen_ = 0;
    std::array<std::uint8_t, 10> kept_{};  // the longest payload prefix any known frame reads
};

// A registration datagram (also the keepalive): the session id and its four
// bytes as sent. nullopt for fewer than eight bytes or another magic.
struct RelayRegistration {
    std::uint32_t session_id = 0;
    std::array<std::uint8_t, 4> id_bytes{};
};
std::optional<RelayRegistration> read_relay_registration(RelayByteView datagram);

// The 8-byte acknowledgement of a registration: "VLK2" and the same four id bytes.
std::array<std::uint8_t, kRelayAckSize> encode_registration_ack(const RelayRegistration& registration);

}  // namespace vl
