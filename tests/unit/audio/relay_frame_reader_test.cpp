#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/relay_hex.hpp"
#include "audio/relay_wire.hpp"

namespace vl {
namespace {

struct FrameCase {
    const char* name;
    RelayBytes bytes;
    RelayClientFrame frame;
};

RelayBytes unknown_frame_of_300_bytes() {
    RelayBytes bytes = hex_bytes("05 2C 01");
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

// One of every kind a client may send, as the layouts lay them out.
std::vector<FrameCase> client_frames() {
    return {
        {"report", hex_bytes("10 0A 00  32 00  C8 00  00 00  E8 FD  10 27"),
         ReceiverReport{{50, 200, 0, 65000, 10000}}},
        {"report of 12 bytes uses the first 10", hex_bytes("10 0C 00  01 00 02 00 03 00 04 00 05 00  FF FF"),
         ReceiverReport{{1, 2, 3, 4, 5}}},
        {"report of 9 bytes is skipped", hex_bytes("10 09 00  01 00 02 00 03 00 04 00 05"), SkippedFrame{16, 9}},
        {"empty report is skipped", hex_bytes("10 00 00"), SkippedFrame{16, 0}},
        {"transport request tcp", hex_bytes("11 01 00  00"), TransportRequest{0}},
        {"empty transport request is skipped", hex_bytes("11 00 00"), SkippedFrame{17, 0}},
        {"transport request with more bytes", hex_bytes("11 03 00  05 00 00"), TransportRequest{5}},
        {"unknown type of 300 bytes is skipped", unknown_frame_of_300_bytes(), SkippedFrame{5, 300}},
        {"a server type from a client is skipped", hex_bytes("01 02 00  AA BB"), SkippedFrame{1, 2}},
        {"transport request after a skipped frame", hex_bytes("11 01 00  01"), TransportRequest{1}},
    };
}

struct Stream {
    RelayBytes bytes;
    std::vector<RelayClientFrame> frames;
    std::vector<std::size_t> ends;  // where each frame's last byte lies, plus one
};

Stream whole_stream() {
    Stream s;
    for (auto& c : client_frames()) {
        s.bytes.insert(s.bytes.end(), c.bytes.begin(), c.bytes.end());
        s.frames.push_back(c.frame);
        s.ends.push_back(s.bytes.size());
    }
    return s;
}

std::vector<RelayClientFrame> feed_in_pieces(RelayFrameReader& reader, RelayByteView bytes,
                                             const std::vector<std::size_t>& cuts) {
    std::vector<RelayClientFrame> out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        auto got = reader.feed(bytes.subspan(from, cut - from));
        out.insert(out.end(), got.begin(), got.end());
        from = cut;
    }
    auto got = reader.feed(bytes.subspan(from));
    out.insert(out.end(), got.begin(), got.end());
    return out;
}

TEST(RelayFrameReader, EachFrameAlone) {
    for (const auto& c : client_frames()) {
        RelayFrameReader reader;
        auto frames = reader.feed(c.bytes);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0], c.frame) << c.name;
        EXPECT_EQ(reader.unfinished(), std::nullopt) << c.name;
    }
}

TEST(RelayFrameReader, EverySplitIntoTwoAndThreePiecesGivesTheSameFrames) {
    Stream s = whole_stream();
    const std::size_t n = s.bytes.size();
    for (std::size_t i = 0; i <= n; ++i) {
        RelayFrameReader reader;
        ASSERT_EQ(feed_in_pieces(reader, s.bytes, {i}), s.frames) << "cut at " << i;
        for (std::size_t j = i; j <= n; j += 7) {
            RelayFrameReader three;
            ASSERT_EQ(feed_in_pieces(three, s.bytes, {i, j}), s.frames) << "cuts at " << i << ", " << j;
        }
    }
}

TEST(RelayFrameReader, OneByteAtATime) {
    Stream s = whole_stream();
    RelayFrameReader reader;
    std::vector<RelayClientFrame> out;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        auto got = reader.feed(RelayByteView(s.bytes).subspan(i, 1));
        // A frame comes out exactly with its last byte.
        std::size_t k = out.size();
        bool ends_here = k < s.ends.size() && s.ends[k] == i + 1;
        ASSERT_EQ(got.size(), ends_here ? 1u : 0u) << "byte " << i;
        out.insert(out.end(), got.begin(), got.end());
    }
    EXPECT_EQ(out, s.frames);
}

TEST(RelayFrameReader, EveryTruncationYieldsTheWholeFramesAndSaysWhatIsMissing) {
    Stream s = whole_stream();
    for (std::size_t n = 0; n <= s.bytes.size(); ++n) {
        RelayFrameReader reader;
        auto frames = reader.feed(RelayByteView(s.bytes).first(n));
        std::size_t whole = 0;
        while (whole < s.ends.size() && s.ends[whole] <= n) ++whole;
        ASSERT_EQ(frames, std::vector<RelayClientFrame>(s.frames.begin(), s.frames.begin() + whole)) << n;
        bool on_boundary = n == 0 || (whole > 0 && s.ends[whole - 1] == n);
        EXPECT_EQ(reader.unfinished().has_value(), !on_boundary) << n;
    }
}

TEST(RelayFrameReader, UnfinishedTexts) {
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"10", "control frame header cut short: 1 of 3 bytes"},
        {"10 0A", "control frame header cut short: 2 of 3 bytes"},
        {"10 0A 00", "control frame of type 16 cut short: 0 of 10 payload bytes"},
        {"10 0A 00  01 00 02 00", "control frame of type 16 cut short: 4 of 10 payload bytes"},
        {"05 FF FF  00", "control frame of type 5 cut short: 1 of 65535 payload bytes"},
    };
    for (const auto& c : cases) {
        RelayFrameReader reader;
        EXPECT_TRUE(reader.feed(hex_bytes(c.hex)).empty()) << c.hex;
        EXPECT_EQ(reader.unfinished(), std::optional<std::string>(c.text)) << c.hex;
    }
}

TEST(RelayFrameReader, LongestFrameIsSkippedAndTheNextOneRead) {
    RelayBytes bytes = hex_bytes("20 FF FF");
    bytes.resize(3 + 65535, 0xEE);
    RelayBytes next = hex_bytes("11 01 00 00");
    bytes.insert(bytes.end(), next.begin(), next.end());
    RelayFrameReader reader;
    std::vector<RelayClientFrame> out;
    for (std::size_t at = 0; at < bytes.size(); at += 256) {
        auto got = reader.feed(RelayByteView(bytes).subspan(at, std::min<std::size_t>(256, bytes.size() - at)));
        out.insert(out.end(), got.begin(), got.end());
    }
    EXPECT_EQ(out, (std::vector<RelayClientFrame>{SkippedFrame{0x20, 65535}, TransportRequest{0}}));
    EXPECT_EQ(reader.unfinished(), std::nullopt);
}

}  // namespace
}  // namespace vl
