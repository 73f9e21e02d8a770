// Every bound of the device link, in one place: what one peer on the LAN
// (a pad, or anything that connects to the WebSocket port) can make the
// companion hold. The README lists them.
#pragma once

#include <chrono>
#include <cstddef>

namespace vl {

// The largest WebSocket message a pad may send: the largest any message
// needs, a sound upload's Base64 text of 8 MiB (11,184,812 characters),
// plus room for its envelope, button id and file name. A larger one is
// refused from its frame header, before its bytes are read.
inline constexpr std::size_t kMaxMessageBytes = 11'184'812 + 65'536;

// Broadcasts kept for the slowest pad, in number and in bytes: a pad that
// falls further behind loses the oldest and gets the stored layout instead.
inline constexpr std::size_t kHubCapacity = 256;
inline constexpr std::size_t kHubCapacityBytes = 16u << 20;

// Replies a pad's own messages have waiting (pongs, version notices): while
// this many wait, its connection reads nothing more from it.
inline constexpr std::size_t kDirectReplyLimit = 256;
// Replies of clip tasks waiting for a pad; a pad that lets more pile up is
// not reading and is closed.
inline constexpr std::size_t kQueuedTextLimit = 256;

// A pad whose socket takes no byte for this long while output waits for it
// is closed.
inline constexpr std::chrono::seconds kWriteStallLimit{30};

// Connections still sniffed, in their opening handshake, or (blob
// transfers) still sending their request head. A pad needs one for a few
// milliseconds, a blob transfer one until its head is in. Even twenty pads
// of one household reconnecting at once, each with a few transfers
// starting, stay far below either bound; an address with more than 32
// connections that say nothing is not a pad.
inline constexpr std::size_t kMaxPendingPerAddress = 32;
inline constexpr std::size_t kMaxPendingTotal = 512;

// How long the opening handshake may take after the sniff.
inline constexpr std::chrono::seconds kHandshakeDeadline{10};

}  // namespace vl
