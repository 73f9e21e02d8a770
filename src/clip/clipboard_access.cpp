#include "clip/clipboard_access.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "actions/main_thread_call.hpp"
#include "clip/file_names.hpp"
#include "clip/image_codec.hpp"
#include "core/app.hpp"
#include "util/error_text.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using Kind = ClipboardFailure::Kind;

constexpr int kOpenAttempts = 6;
constexpr auto kOpenRetryPause = std::chrono::milliseconds(5);
constexpr auto kPasteDelay = std::chrono::milliseconds(80);
constexpr std::size_t kDibV5HeaderSize = 124;

// The clipboard opened under CLIPBOARD_LOCK: the lock is taken before the
// opening and released after the session has ended.
class OpenedClipboard {
public:
    static ClipResult<OpenedClipboard> open(ClipState& state) {
        std::unique_lock guard(state.CLIPBOARD_LOCK);
        ClipboardFailure last = ClipboardFailure::of(Kind::occupied);
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(kOpenRetryPause);
            auto session = state.clipboard.open();
            if (session) return OpenedClipboard(std::move(guard), std::move(*session));
            if (session.error().kind != Kind::occupied) return std::unexpected(session.error());
        }
        return std::unexpected(last);
    }

    OpenedClipboard(OpenedClipboard&&) noexcept = default;
    ~OpenedClipboard() { session_.reset(); }  // closed before the lock goes

    ClipboardSession* operator->() { return session_.get(); }

private:
    OpenedClipboard(std::unique_lock<std::mutex> guard, std::unique_ptr<ClipboardSession> session)
        : guard_(std::move(guard)), session_(std::move(session)) {}

    std::unique_lock<std::mutex> guard_;  // declared first: destroyed last
    std::unique_ptr<ClipboardSession> session_;
};

std::optional<std::vector<std::string>> clipboard_files(ClipState& state) {
    auto board = OpenedClipboard::open(state);
    if (!board || !(*board)->has(ClipFormat::files)) return std::nullopt;
    auto files = (*board)->read_files();
    if (!files) return std::nullopt;
    return std::move(*files);
}

Json files_answer(ClipState& state, const std::vector<std::string>& paths) {
    Json items = Json::array();
    std::uint64_t skipped = 0;
    for (const std::string& path : paths) {
        std::error_code error;
        auto status = fs::status(path, error);
        std::uint64_t size = error ? 0 : fs::file_size(path, error);
        if (error || !fs::is_regular_file(status) || size > kListedFileLimit || items.size() >= kListedFilesMax) {
            ++skipped;
            continue;
        }
        std::string name = fs::path(path).filename().string();
        if (name.empty()) name = "file";
        std::string mime(mime_for_name(name));
        std::string url = state.SHARED_BLOBS.register_blob(fs::path(path), mime);
        items.push_back(Json{{"name", name}, {"mime", mime}, {"size", size}, {"url", url}});
    }
    return Json{{"kind", "files"}, {"items", std::move(items)}, {"skipped", skipped}};
}

std::optional<std::string> clipboard_text(ClipState& state) {
    auto board = OpenedClipboard::open(state);
    if (!board || !(*board)->has(ClipFormat::text)) return std::nullopt;
    auto text = (*board)->read_bytes(ClipFormat::text);
    if (!text) return std::nullopt;
    std::string value = valid_utf8(*text);
    if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    return value;
}

bool has_visible_character(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (!is_white_space(next_code_point(text, offset))) return true;
    }
    return false;
}

// The clipboard image as pixels: PNG preferred, else the bitmap.
ClipResult<ClipImage> clipboard_image(ClipState& state) {
    auto board = OpenedClipboard::open(state);
    if (!board) return std::unexpected(board.error());
    if ((*board)->has(ClipFormat::png)) {
        auto bytes = (*board)->read_bytes(ClipFormat::png);
        if (!bytes) return std::unexpected(ClipboardFailure::other("failed to read clipboard PNG data"));
        auto image = decode_png(*bytes);
        if (!image) return std::unexpected(ClipboardFailure::of(Kind::conversion_failure));
        return std::move(*image);
    }
    if ((*board)->has(ClipFormat::bitmap)) {
        auto bytes = (*board)->read_bytes(ClipFormat::bitmap);
        if (!bytes) return std::unexpected(ClipboardFailure::other("failed to read clipboard image data"));
        if (bytes->size() < kDibV5HeaderSize) {
            return std::unexpected(ClipboardFailure::other(
                "When reading the DIBV5 data, it contained fewer bytes than the BITMAPV5HEADER size. This is invalid."));
        }
        auto image = decode_dib(*bytes);
        if (!image) return std::unexpected(ClipboardFailure::of(Kind::conversion_failure));
        return std::move(*image);
    }
    return std::unexpected(ClipboardFailure::of(Kind::content_not_available));
}

std::expected<Json, std::string> image_answer(ClipState& state) {
    auto image = clipboard_image(state);
    if (!image) {
        if (image.error().kind == Kind::content_not_available) return Json{{"kind", "empty"}};
        return std::unexpected(key_with_text("natv.clipRead", image.error().text()));
    }
    auto png = encode_png(*image);
    if (!png) return std::unexpected(key_with_image_error("natv.clipRead", png.error()));
    std::uint64_t size = png->size();
    std::string url = state.SHARED_BLOBS.register_blob(std::make_shared<const std::string>(std::move(*png)), "image/png");
    return Json{{"kind", "image"}, {"name", "clipboard.png"}, {"mime", "image/png"}, {"size", size},
                {"width", image->width}, {"height", image->height}, {"url", url}};
}

}  // namespace

std::expected<Json, std::string> read_pc_clipboard(ClipState& state) {
    if (auto files = clipboard_files(state); files && !files->empty()) return files_answer(state, *files);
    if (auto text = clipboard_text(state); text && has_visible_character(*text)) {
        if (text->size() > kClipTextLimit) return std::unexpected(std::string(kClipTooLarge));
        return Json{{"kind", "text"}, {"text", std::move(*text)}};
    }
    return image_answer(state);
}

ClipResult<std::vector<std::string>> read_clipboard_file_list(ClipState& state) {
    auto board = OpenedClipboard::open(state);
    if (!board) return std::unexpected(board.error());
    if (!(*board)->has(ClipFormat::files)) return std::vector<std::string>{};
    auto files = (*board)->read_files();
    if (!files && files.error().kind == Kind::content_not_available) return std::vector<std::string>{};
    return files;
}

ClipResult<void> write_clipboard_text(ClipState& state, const std::string& text) {
    auto board = OpenedClipboard::open(state);
    if (!board) return std::unexpected(board.error());
    (void)(*board)->empty();  // a clipboard that cannot be emptied still takes the text
    if (!(*board)->set_bytes(ClipFormat::text, text)) {
        return std::unexpected(ClipboardFailure::other("Could not place the specified text to the clipboard"));
    }
    return {};
}

std::expected<void, std::string> write_clipboard_image(ClipState& state, std::string_view bytes) {
    auto image = decode_image(bytes);
    if (!image) return std::unexpected(key_with_image_error("natv.clipType", image.error()));
    auto png = encode_png(*image);
    if (!png) return std::unexpected(key_with_text("natv.clipWrite", ClipboardFailure::of(Kind::conversion_failure).text()));
    std::string bitmap = encode_dibv5(*image);
    auto put = [&]() -> ClipResult<void> {
        auto board = OpenedClipboard::open(state);
        if (!board) return std::unexpected(board.error());
        if (auto emptied = (*board)->empty(); !emptied) {
            return std::unexpected(ClipboardFailure::other("Failed to empty the clipboard. Got error code: " +
                                                           emptied.error().text()));
        }
        if (auto set = (*board)->set_bytes(ClipFormat::png, std::move(*png)); !set) return set;
        return (*board)->set_bytes(ClipFormat::bitmap, std::move(bitmap));
    };
    if (auto done = put(); !done) return std::unexpected(key_with_text("natv.clipWrite", done.error().text()));
    return {};
}

ClipResult<void> write_clipboard_files(ClipState& state, const std::vector<std::string>& paths) {
    std::vector<std::string> resolved;
    for (const std::string& path : paths) {
        std::error_code error;
        fs::path full = fs::canonical(path, error);
        if (!error) resolved.push_back(full.string());
    }
    auto board = OpenedClipboard::open(state);
    if (!board) return std::unexpected(board.error());
    if (resolved.empty()) return std::unexpected(ClipboardFailure::of(Kind::conversion_failure));
    if (auto set = (*board)->set_files(std::move(resolved)); !set) {
        return std::unexpected(ClipboardFailure::other("XSetSelectionOwner failed with error: " + set.error().text()));
    }
    return {};
}

boost::asio::awaitable<std::expected<void, std::string>> press_paste(App& app) {
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, kPasteDelay);
    co_await pause.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return co_await call_on_main_thread(app, MainThreadAction::paste());
}

}  // namespace vl
