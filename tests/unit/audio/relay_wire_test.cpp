#include "audio/relay_wire.hpp"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "audio/relay_hex.hpp"

namespace vl {
namespace {

// ---- server to client: golden vectors, field by field from the layouts ----

TEST(RelayWireEncode, HeadersAndControlFrames) {
    struct Case {
        const char* name;
        RelayBytes bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"legacy 48000 Hz stereo", encode_legacy_header(48000, 2),
         "56 4C 41 31  80 BB 00 00  02 00  10 00"},
        {"legacy 44100 Hz mono", encode_legacy_header(44100, 1),
         "56 4C 41 31  44 AC 00 00  01 00  10 00"},
        {"v2 opus stereo, level 1, 20 ms, udp offered",
         encode_stream_header({48000, 2, RelayCodec::opus, 1, 20, 0x12345678, 8091}),
         "56 4C 41 32  80 BB 00 00  02  01  01  14  78 56 34 12  9B 1F  00 00"},
        {"v2 pcm 44100 Hz, 10 ms, no udp",
         encode_stream_header({44100, 2, RelayCodec::pcm, 0, 10, 0xDEADBEEF, 0}),
         "56 4C 41 32  44 AC 00 00  02  02  00  0A  EF BE AD DE  00 00  00 00"},
        {"stream format: level 2, mono preset, 40 ms, both flags, 64 kbit/s",
         encode_stream_format_frame(2, 1, 40, kRelayFormatLossProtection | kRelayFormatStruggling, 64000),
         "02 08 00  02 01 28 03  00 FA 00 00"},
        {"stream format: pcm 48000 Hz stereo", encode_stream_format_frame(0, 2, 10, 0, 2 * 48000 * 16),
         "02 08 00  00 02 0A 00  00 70 17 00"},
        {"transport tcp", encode_transport_frame(static_cast<std::uint8_t>(RelayTransport::tcp)), "03 01 00  00"},
        {"transport udp", encode_transport_frame(static_cast<std::uint8_t>(RelayTransport::udp)), "03 01 00  01"},
        {"frame header only", begin_relay_frame(5, 300), "05 2C 01"},
        {"audio frame", *encode_audio_frame(1, 960, hex_bytes("AA BB")),
         "01 0A 00  01 00 00 00  C0 03 00 00  AA BB"},
        {"audio frame, counters wrapped", *encode_audio_frame(0xFFFFFFFF, 0xFFFFFC40, {}),
         "01 08 00  FF FF FF FF  40 FC FF FF"},
        {"audio datagram", *encode_audio_datagram(0x01020304, 7, 1920, hex_bytes("01 02 03")),
         "04 03 02 01  07 00 00 00  80 07 00 00  01 02 03"},
        {"error frame", encode_relay_error("natv.audioNoOutput|"),
         "56 4C 45 31  13 00  6E 61 74 76 2E 61 75 64 69 6F 4E 6F 4F 75 74 70 75 74 7C"},
        {"error frame, empty text", encode_relay_error(""), "56 4C 45 31  00 00"},
        {"error frame counts UTF-8 bytes", encode_relay_error("\xC3\xA9"), "56 4C 45 31  02 00  C3 A9"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_hex(c.bytes), to_hex(hex_bytes(c.hex))) << c.name;
}

TEST(RelayWireEncode, LengthsAtTheirLimits) {
    // A PCM frame of 10 ms at 48000 Hz stereo: 1920 data bytes, length 1928.
    RelayBytes pcm(1920, 0x11);
    auto frame = encode_audio_frame(3, 480, pcm);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 3u + 1928u);
    EXPECT_EQ(to_hex(RelayByteView(*frame).first(3)), "01 88 07");

    EXPECT_TRUE(encode_audio_frame(0, 0, RelayBytes(65535 - 8)));
    auto too_long = encode_audio_frame(0, 0, RelayBytes(65535 - 7));
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), "audio frame of 65528 bytes exceeds the frame limit");

    EXPECT_TRUE(encode_audio_datagram(1, 0, 0, RelayBytes(1200)));
    auto too_big = encode_audio_datagram(1, 0, 0, RelayBytes(1201));
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), "audio packet of 1201 bytes exceeds the packet limit");

    // Longer than the length field can say: the first 65535 bytes go.
    std::string text(70000, 'x');
    text[65534] = 'y';
    RelayBytes error = encode_relay_error(text);
    ASSERT_EQ(error.size(), 6u + 65535u);
    EXPECT_EQ(to_hex(RelayByteView(error).first(6)), "56 4C 45 31 FF FF");
    EXPECT_EQ(error.back(), 'y');
    RelayErrorFrame pieces = relay_error_frame(text);
    EXPECT_EQ(pieces.text.size(), 65535u);
    EXPECT_EQ(to_hex(pieces.length), "FF FF");
}

TEST(RelayWireEncode, AcknowledgementEchoesTheIdBytes) {
    auto registration = read_relay_registration(hex_bytes("56 4C 55 32  78 56 34 12"));
    ASSERT_TRUE(registration);
    EXPECT_EQ(to_hex(encode_registration_ack(*registration)), "56 4C 4B 32 78 56 34 12");
}

// ---- client to server ----

TEST(RelayWireRead, Hello) {
    struct Case {
        const char* name;
        const char* hex;
        bool v2;
        std::uint8_t level = 0;
        bool udp = false, mono = false, opus = false, pcm = false;
    };
    const Case cases[] = {
        {"everything offered, default quality", "56 4C 48 32  02  03  03  FF", true, 1, true, true, true, true},
        {"later versions are version 2", "56 4C 48 32  09  01  01  00", true, 0, true, false, true, false},
        {"version 255", "56 4C 48 32  FF  00  02  02", true, 2, false, false, false, true},
        {"quality above 3 is 3", "56 4C 48 32  02  00  00  07", true, 3},
        {"quality 3", "56 4C 48 32  02  00  00  03", true, 3},
        {"other flag and codec bits ignored", "56 4C 48 32  02  FC  FC  01", true, 1},
        {"bytes after the eighth ignored", "56 4C 48 32  02  02  01  00  AA BB", true, 0, false, true, true},
        {"version 1 is legacy", "56 4C 48 32  01  03  03  01", false},
        {"version 0 is legacy", "56 4C 48 32  00  03  03  01", false},
        {"other magic is legacy", "56 4C 48 33  02  03  03  01", false},
        {"magic is case-sensitive", "76 6C 68 32  02  03  03  01", false},
        {"seven bytes are legacy", "56 4C 48 32  02  03  03", false},
        {"nothing is legacy", "", false},
    };
    for (const auto& c : cases) {
        auto hello = read_relay_hello(hex_bytes(c.hex));
        ASSERT_EQ(hello.has_value(), c.v2) << c.name;
        if (!hello) continue;
        EXPECT_EQ(hello->start_level(), c.level) << c.name;
        EXPECT_EQ(hello->receives_udp(), c.udp) << c.name;
        EXPECT_EQ(hello->prefers_mono(), c.mono) << c.name;
        EXPECT_EQ(hello->decodes_opus(), c.opus) << c.name;
        EXPECT_EQ(hello->plays_pcm(), c.pcm) << c.name;
    }
}

TEST(RelayWireRead, Registration) {
    struct Case {
        const char* name;
        std::string hex;
        std::optional<std::uint32_t> id;
    };
    const Case cases[] = {
        {"eight bytes", "56 4C 55 32  78 56 34 12", 0x12345678},
        {"id zero is still a registration", "56 4C 55 32  00 00 00 00", 0},
        {"trailing bytes ignored", "56 4C 55 32  01 00 00 80  FF FF FF", 0x80000001},
        {"seven bytes", "56 4C 55 32  78 56 34", std::nullopt},
        {"another magic", "56 4C 4B 32  78 56 34 12", std::nullopt},
        {"magic is case-sensitive", "76 6C 75 32  78 56 34 12", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto registration = read_relay_registration(hex_bytes(c.hex));
        ASSERT_EQ(registration.has_value(), c.id.has_value()) << c.name;
        if (registration) {
            EXPECT_EQ(registration->session_id, *c.id) << c.name;
        }
    }
}

TEST(RelayWireRead, SixteenBitFields) {
    RelayBytes payload = hex_bytes("01 00  FF FF  34 12");
    EXPECT_EQ(read_u16_le_at(payload, 0), 1);
    EXPECT_EQ(read_u16_le_at(payload, 1), 65535);
    EXPECT_EQ(read_u16_le_at(payload, 2), 0x1234);
}

}  // namespace
}  // namespace vl
