// What long work may make the companion hold: the blocking pool's threads,
// a child's output in memory, an update transfer's time. One place, so the
// README's list of bounds can be checked against it.
#pragma once

#include <chrono>
#include <cstddef>

namespace vl {

// The blocking pool starts a thread whenever all of its threads are busy, up
// to this many; beyond that, work waits for a thread (and that is logged).
inline constexpr std::size_t kBlockingThreadCap = 64;
// A pool thread that has had nothing to do for this long ends.
inline constexpr std::chrono::seconds kBlockingIdleEnd{5};

// Captured runs (commands of buttons, custom-data reads) at once; one more
// fails to start, and that is logged. Each holds three descriptors and two
// read buffers.
inline constexpr std::size_t kMaxCapturedRuns = 256;

// A child's output is read in pieces of this size ...
inline constexpr std::size_t kProcessReadChunk = 64 * 1024;
// ... and at most this much at a time before the reader lets others run.
inline constexpr std::size_t kProcessReadSlice = 1024 * 1024;
// Once a run is over (its program ended, or its time ran out) at most this
// much more is taken from what its outputs still hold.
inline constexpr std::size_t kProcessFinalDrainBytes = 1024 * 1024;

// Update transfers: connecting, the whole of a manifest (and its signature),
// and an archive that stops moving.
inline constexpr std::chrono::seconds kFetchConnectLimit{10};
inline constexpr std::chrono::seconds kManifestFetchLimit{30};
inline constexpr std::chrono::seconds kArchiveStallLimit{30};
inline constexpr long kArchiveStallBytesPerSecond = 1024;

}  // namespace vl
