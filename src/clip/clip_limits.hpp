// Every bound of the clipboard subsystem on what a pad (or any device on the
// network, before it has proved anything) can make the companion hold:
// pixels, stored offers and blobs, uploads in progress, the time a blob's
// body may stand still and the bytes of a received file's name. The README
// lists them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vl {

// Images. A decoded clipboard image is width x height x 4 bytes and is held
// twice at most (pixels and the encoded PNG), so the pixel count is bounded
// far below the codec's own 512 MiB ceiling: 16 Mi pixels is 64 MiB of RGBA
// (4096 x 4096, or a 16-megapixel photo).
inline constexpr std::uint64_t kClipImagePixelLimit = 16777216;
// Deflate expands its input at most about 1032 times: a PNG whose image
// data that actually came could never fill its pixels is refused.
inline constexpr std::uint64_t kDeflateMaxRatio = 1032;
// A Huffman-coded JPEG spends at least one bit on every 8x8 block of every
// component: a frame larger than its scan data can describe is refused.
inline constexpr std::uint64_t kJpegBlocksPerScanByte = 8;
// libjpeg's own working memory (the coefficients of a progressive image).
inline constexpr long kJpegWorkMemoryLimit = 128L << 20;

// Stores. The oldest entries are dropped first when a bound is reached.
inline constexpr std::size_t kOfferStoreMaxEntries = 4096;
inline constexpr std::size_t kOfferStoreMaxBytes = 4u << 20;  // names and sender names
inline constexpr std::size_t kBlobStoreMaxEntries = 1024;
inline constexpr std::size_t kBlobStoreMaxBytes = 128u << 20;  // PNGs held in memory, and listed paths
// A store that drops entries says so at most this often.
inline constexpr std::chrono::seconds kStoreDropLogInterval{10};

// Uploads received at once (each holds a connection and a part file or a
// buffer); image uploads are held in memory until decoded, so fewer.
inline constexpr std::size_t kUploadsAtOnce = 16;
inline constexpr std::size_t kImageUploadsAtOnce = 4;

// A blob's body (either way) that moves no byte for this long is ended:
// however slowly it comes or goes, it holds its connection only while it
// moves. An upload is read in pieces of up to kBodyReadPiece bytes.
inline constexpr std::chrono::seconds kBodyStallLimit{30};
inline constexpr std::size_t kBodyReadPiece = 262144;

// A received file's name in bytes: with " (999)" and ".part" it stays within
// the 255 bytes a file name may have.
inline constexpr std::size_t kUploadNameMaxBytes = 244;
// An extension up to this long is kept when a name is cut to its bytes.
inline constexpr std::size_t kKeptExtensionMaxBytes = 32;

}  // namespace vl
