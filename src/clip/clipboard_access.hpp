// Everything that touches the PC clipboard on behalf of the pads: what it
// holds for "clip_get" (a file list, text or an image, in that order of
// preference), putting a pad's text, image or file on it, and Ctrl+V
// afterwards. Every function but press_paste blocks and runs on the
// blocking pool; CLIPBOARD_LOCK serialises them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "clip/clip_state.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

inline constexpr std::uint64_t kClipTextLimit = 4194304;       // 4 MiB of UTF-8
inline constexpr std::uint64_t kListedFileLimit = 104857600;   // 100 MiB
inline constexpr std::size_t kListedFilesMax = 10;
inline constexpr std::string_view kClipTooLarge = "natv.clipTooLarge|";

// One of the "clip_data" shapes (files, text, image, empty) or an error text.
std::expected<Json, std::string> read_pc_clipboard(ClipState& state);
// Its two stages: the files or the text (nothing when neither is there),
// then the image (or "empty"), whose PNG is encoded and registered once per
// clipboard content: the same content answers the same blob again.
std::optional<std::expected<Json, std::string>> read_clipboard_files_or_text(ClipState& state);
std::expected<Json, std::string> read_clipboard_image(ClipState& state);

// The clipboard's file list, empty when it holds no files (text, an image,
// nothing); a failure only when the clipboard cannot be opened or read.
ClipResult<std::vector<std::string>> read_clipboard_file_list(ClipState& state);

ClipResult<void> write_clipboard_text(ClipState& state, const std::string& text);

// Decodes a PNG, JPEG or BMP file (before the lock) and puts it on the
// clipboard as PNG and as a bitmap; an error text on failure.
std::expected<void, std::string> write_clipboard_image(ClipState& state, std::string_view bytes);

// Adds the files to the clipboard beside what it holds; paths that cannot be
// resolved are left out, and none left is a conversion failure.
ClipResult<void> write_clipboard_files(ClipState& state, const std::vector<std::string>& paths);

// Waits 80 ms, then presses Ctrl+V on the main thread through the input port.
boost::asio::awaitable<std::expected<void, std::string>> press_paste(App& app);

}  // namespace vl
