#include "audio/capture_chunks.hpp"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vl {
namespace {

CaptureChunk bytes(std::size_t n) { return std::make_shared<const std::string>(n, '\x01'); }

// Takes everything queued; the positions of the chunks taken.
std::vector<std::uint64_t> drain(ChunkReceiver& receiver) {
    std::vector<std::uint64_t> positions;
    for (auto got = receiver.try_receive(); got.kind == ChunkReceive::Kind::message; got = receiver.try_receive()) {
        positions.push_back(got.position);
    }
    return positions;
}

// A session asks to be woken once a frame's bytes are queued: the capture's
// chunks in between wake nobody, and each chunk carries its place in the
// capture so that sessions can tell whose frames line up.
TEST(CaptureChunks, AReceiverIsWokenOnceItsBytesAreQueuedNotAtEveryChunk) {
    ChunkSender sender(kChunkCapacity);
    int wakes = 0;
    ChunkReceiver receiver = sender.subscribe([&] { ++wakes; });
    sender.send(bytes(100));
    EXPECT_EQ(wakes, 1) << "a new receiver hears of its first chunk";
    EXPECT_EQ(drain(receiver), (std::vector<std::uint64_t>{0}));

    receiver.wake_after(250);
    sender.send(bytes(100));
    sender.send(bytes(100));
    EXPECT_EQ(wakes, 1);
    sender.send(bytes(100));
    sender.send(bytes(100));
    EXPECT_EQ(wakes, 2) << "woken once at 300 bytes, not again before it looked";
    EXPECT_EQ(drain(receiver), (std::vector<std::uint64_t>{100, 200, 300, 400}));

    sender.send(bytes(100));
    receiver.wake_after(300);
    EXPECT_EQ(wakes, 2);
    receiver.wake_after(100);
    EXPECT_EQ(wakes, 3) << "asking for what already waits wakes at once";
}

// A loss and the close are news whatever the receiver asked for.
TEST(CaptureChunks, ALossAndTheCloseWakeWhateverWasAskedFor) {
    std::optional<ChunkSender> sender(std::in_place, 2);
    int wakes = 0;
    ChunkReceiver receiver = sender->subscribe([&] { ++wakes; });
    EXPECT_EQ(receiver.try_receive().kind, ChunkReceive::Kind::empty);
    receiver.wake_after(1000);
    sender->send(bytes(10));
    sender->send(bytes(10));
    EXPECT_EQ(wakes, 0);
    sender->send(bytes(10));
    EXPECT_EQ(wakes, 1);
    auto lag = receiver.try_receive();
    EXPECT_EQ(lag.kind, ChunkReceive::Kind::lagged);
    EXPECT_EQ(lag.lost, 1u);
    EXPECT_EQ(drain(receiver), (std::vector<std::uint64_t>{10, 20}));

    receiver.wake_after(1000);
    sender.reset();
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(receiver.try_receive().kind, ChunkReceive::Kind::closed);
}

}  // namespace
}  // namespace vl
