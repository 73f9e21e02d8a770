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
#include "util/sha256.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using Kind = ClipboardFailure::Kind;

constexpr int kOpenAttempts = 6;
constexpr auto kOpenRetryPause = std::chrono::milliseconds(5);
constexpr auto kPasteDelay = std::chrono::milliseconds(80);
constexpr std::size_t kDibHeaderSizeField = 4;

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

    // Ends the session now; the failure when the clipboard would not take what was set.
    ClipResult<void> close() {
        auto closed = session_->close();
        session_.reset();
        return closed;
    }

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

// The clipboard's bitmap is the platform's version-5 form, or (from other
// programs on X11) a BMP file's bitmap with whatever header it has: only a
// bitmap that declares the version-5 header must hold its 124 bytes.
bool shorter_than_v5_header(std::string_view bitmap) {
    if (bitmap.size() < kDibHeaderSizeField) return true;
    std::uint32_t declared = 0;
    for (int i = 3; i >= 0; --i) declared = (declared << 8) | static_cast<std::uint8_t>(bitmap[i]);
    return declared >= kDibV5HeaderSize && bitmap.size() < kDibV5HeaderSize;
}

// The clipboard image as it is held: PNG preferred, else the bitmap.
struct HeldImage {
    ClipFormat format;
    std::string bytes;
};

ClipResult<HeldImage> clipboard_image(ClipState& state) {
    auto board = OpenedClipboard::open(state);
    if (!board) return std::unexpected(board.error());
    if ((*board)->has(ClipFormat::png)) {
        auto bytes = (*board)->read_bytes(ClipFormat::png);
        if (!bytes) return std::unexpected(ClipboardFailure::other("failed to read clipboard PNG data"));
        return HeldImage{ClipFormat::png, std::move(*bytes)};
    }
    if ((*board)->has(ClipFormat::bitmap)) {
        auto bytes = (*board)->read_bytes(ClipFormat::bitmap);
        if (!bytes) return std::unexpected(ClipboardFailure::other("failed to read clipboard image data"));
        if (shorter_than_v5_header(*bytes)) {
            return std::unexpected(ClipboardFailure::other(
                "When reading the DIBV5 data, it contained fewer bytes than the BITMAPV5HEADER size. This is invalid."));
        }
        return HeldImage{ClipFormat::bitmap, std::move(*bytes)};
    }
    return std::unexpected(ClipboardFailure::of(Kind::content_not_available));
}

Json image_payload(const ClipState::SharedImage& image) {
    return Json{{"kind", "image"}, {"name", "clipboard.png"}, {"mime", "image/png"}, {"size", image.size},
                {"width", image.width}, {"height", image.height}, {"url", blob_url(image.id)}};
}

bool same_content(const ClipState::SharedImage& shared, const HeldImage& held, const Sha256Digest& digest) {
    return shared.from_bitmap == (held.format == ClipFormat::bitmap) && shared.content == digest;
}

// Decodes and encodes the held image as PNG and registers it: the new
// shared image, or the error text.
std::expected<ClipState::SharedImage, std::string> share_image(ClipState& state, const HeldImage& held,
                                                               const Sha256Digest& content) {
    auto image = held.format == ClipFormat::png ? decode_png(held.bytes) : decode_dib(held.bytes);
    if (!image) return std::unexpected(key_with_text("natv.clipRead", ClipboardFailure::of(Kind::conversion_failure).text()));
    auto png = encode_png(*image);
    if (!png) return std::unexpected(key_with_image_error("natv.clipRead", png.error()));
    ClipState::SharedImage shared{content, held.format == ClipFormat::bitmap, {}, png->size(), image->width,
                                  image->height};
    image->pixels = std::string();  // gone before the PNG is stored
    std::string url = state.SHARED_BLOBS.register_blob(std::make_shared<const std::string>(std::move(*png)), "image/png");
    shared.id = url.substr(kBlobUrlPrefix.size());
    return shared;
}

}  // namespace

std::expected<Json, std::string> read_clipboard_image(ClipState& state) {
    auto held = clipboard_image(state);
    if (!held) {
        if (held.error().kind == Kind::content_not_available) return Json{{"kind", "empty"}};
        return std::unexpected(key_with_text("natv.clipRead", held.error().text()));
    }
    const Sha256Digest content = sha256(held->bytes);
    std::lock_guard image_guard(state.IMAGE_LOCK);
    if (state.shared_image && same_content(*state.shared_image, *held, content) &&
        state.SHARED_BLOBS.renew(state.shared_image->id)) {
        return image_payload(*state.shared_image);
    }
    auto shared = share_image(state, *held, content);
    if (!shared) return std::unexpected(shared.error());
    state.shared_image = std::move(*shared);
    return image_payload(*state.shared_image);
}

std::optional<std::expected<Json, std::string>> read_clipboard_files_or_text(ClipState& state) {
    if (auto files = clipboard_files(state); files && !files->empty()) return files_answer(state, *files);
    if (auto text = clipboard_text(state); text && has_visible_character(*text)) {
        if (text->size() > kClipTextLimit) return std::unexpected(std::string(kClipTooLarge));
        return Json{{"kind", "text"}, {"text", std::move(*text)}};
    }
    return std::nullopt;
}

std::expected<Json, std::string> read_pc_clipboard(ClipState& state) {
    if (auto answer = read_clipboard_files_or_text(state)) return std::move(*answer);
    return read_clipboard_image(state);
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
    auto placed = (*board)->set_bytes(ClipFormat::text, text);
    if (placed) placed = board->close();
    if (!placed) return std::unexpected(ClipboardFailure::other("Could not place the specified text to the clipboard"));
    return {};
}

std::expected<void, std::string> write_clipboard_image(ClipState& state, std::string_view bytes) {
    std::lock_guard image_guard(state.IMAGE_LOCK);
    auto image = decode_image(bytes);
    if (!image) return std::unexpected(key_with_image_error("natv.clipType", image.error()));
    auto png = encode_png(*image);
    if (!png) return std::unexpected(key_with_text("natv.clipWrite", ClipboardFailure::of(Kind::conversion_failure).text()));
    std::string bitmap = into_dibv5(std::move(*image));
    auto put = [&]() -> ClipResult<void> {
        auto board = OpenedClipboard::open(state);
        if (!board) return std::unexpected(board.error());
        if (auto emptied = (*board)->empty(); !emptied) {
            return std::unexpected(ClipboardFailure::other("Failed to empty the clipboard. Got error code: " +
                                                           emptied.error().text()));
        }
        if (auto set = (*board)->set_bytes(ClipFormat::png, std::move(*png)); !set) return set;
        if (auto set = (*board)->set_bytes(ClipFormat::bitmap, std::move(bitmap)); !set) return set;
        return board->close();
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
    // The port's failure names the system call that refused the list.
    auto set = (*board)->set_files(std::move(resolved));
    if (set) set = board->close();
    return set;
}

boost::asio::awaitable<std::expected<void, std::string>> press_paste(App& app) {
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, kPasteDelay);
    co_await pause.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return co_await call_on_main_thread(app, MainThreadAction::paste());
}

}  // namespace vl
