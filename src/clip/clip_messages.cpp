#include "clip/clip_messages.hpp"

#include <exception>

#include "clip/clip_events.hpp"
#include "clip/clip_state.hpp"
#include "clip/clipboard_access.hpp"
#include "clip/file_names.hpp"
#include "core/app.hpp"
#include "link/envelope.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

constexpr std::string_view kJoinFailure = "the clipboard task ended without a result";

bool true_member(const Json& payload, const char* key) {
    auto found = payload.find(key);
    return found != payload.end() && found->is_boolean() && found->get<bool>();
}

// A non-negative integer, else 0 ("100", 1.5 and -5 count as 0).
std::uint64_t size_member(const Json& payload) {
    auto found = payload.find("size");
    if (found == payload.end() || !found->is_number_integer()) return 0;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    std::int64_t value = found->get<std::int64_t>();
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}


// The files or the text on the blocking pool; the image, which may need
// decoding and encoding, as image work.
asio::awaitable<Json> clip_get(App& app) {
    ClipState& state = *app.clip;
    try {
        auto read_files_or_text = [&state] { return read_clipboard_files_or_text(state); };
        auto answer_or_none = co_await run_blocking(app.runtime.blocking_pool(), read_files_or_text);
        std::expected<Json, std::string> answer;
        if (answer_or_none) {
            answer = std::move(*answer_or_none);
        } else {
            auto read_image = [&state] { return read_clipboard_image(state); };
            answer = co_await state.image_work.on(app.runtime.blocking_pool()).run(read_image);
        }
        if (!answer) co_return error_payload(std::move(answer.error()));
        co_return std::move(*answer);
    } catch (const std::exception&) {
        co_return error_payload(key_with_join_error("natv.clipRead", kJoinFailure));
    }
}

asio::awaitable<Json> clip_set(App& app, const Json& payload, const std::string& from, bool paste) {
    if (text_member(payload, "kind") == "paste") {
        auto pressed = co_await press_paste(app);
        if (!pressed) co_return error_payload(std::move(pressed.error()));
        co_return ok_payload();
    }
    std::string text(text_member(payload, "text").value_or(""));
    if (text.size() > kClipTextLimit) co_return error_payload(std::string(kClipTooLarge));
    ClipState& state = *app.clip;
    try {
        auto written = co_await run_blocking(app.runtime.blocking_pool(),
                                             [&state, &text] { return write_clipboard_text(state, text); });
        if (!written) co_return error_payload(key_with_text("natv.clipWrite", written.error().text()));
    } catch (const std::exception&) {
        co_return error_payload(key_with_join_error("natv.clipWrite", kJoinFailure));
    }
    if (paste) {
        auto pressed = co_await press_paste(app);
        if (!pressed) co_return error_payload(std::move(pressed.error()));
    }
    emit_clip_received(app, from, "text");
    co_return ok_payload();
}

Json clip_offer(App& app, const Json& payload, const std::string& from) {
    auto slot = offer_slot(payload, from);
    if (!slot) return error_payload(std::move(slot.error()));
    return Json{{"url", app.clip->PENDING_UPLOADS.store(std::move(*slot))}};
}

}  // namespace

std::expected<UploadSlot, std::string> offer_slot(const Json& payload, const std::string& from) {
    bool image = text_member(payload, "kind") == "image";
    std::uint64_t size = size_member(payload);
    std::uint64_t limit = image ? kImageOfferLimit : kFileOfferLimit;
    if (size == 0 || size > limit) return std::unexpected(std::string(kClipTooLarge));
    UploadSlot slot;
    slot.name = sanitize_upload_name(text_member(payload, "name").value_or(""));
    slot.from = from;
    slot.size = size;
    slot.isFile = !image;
    slot.paste = true_member(payload, "paste");
    return slot;
}

asio::awaitable<void> handle_clip_message(App& app, std::string type, std::string from, std::optional<Json> payload,
                                          OutboxSender outbox) {
    Json request = payload && payload->is_object() ? std::move(*payload) : Json::object();
    bool paste = true_member(request, "paste");
    std::string reply_type;
    Json reply;
    if (type == "clip_get") {
        reply_type = "clip_data";
        reply = co_await clip_get(app);
    } else if (type == "clip_set") {
        reply_type = "clip_ack";
        reply = co_await clip_set(app, request, from, paste);
    } else {
        reply_type = "clip_ready";
        reply = clip_offer(app, request, from);
    }
    auto req_id = request.find("reqId");
    reply["reqId"] = req_id != request.end() ? *req_id : Json(nullptr);
    outbox.send(encode_ws_message(reply_type, reply));
}

}  // namespace vl
