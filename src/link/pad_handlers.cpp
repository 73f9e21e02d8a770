#include "link/pad_handlers.hpp"

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/envelope.hpp"
#include "link/hello.hpp"
#include "link/link_state.hpp"
#include "util/error_text.hpp"
#include "util/hex.hpp"

namespace vl {
namespace {

constexpr std::string_view kTooOldEnglish =
    "The app on this device is too old for this Companion. Please update the Velmora app.";
constexpr std::string_view kTooOldVietnamese =
    "App trên thiết bị này đã quá cũ so với Companion. Hãy cập nhật app Velmora.";
constexpr std::string_view kOlderAppEnglish =
    "The app on this device is older than this Companion, so some new features will not work. "
    "Please update the Velmora app.";
constexpr std::string_view kOlderAppVietnamese =
    "App trên thiết bị này cũ hơn Companion, một số tính năng mới sẽ không chạy. Hãy cập nhật app Velmora.";

Json audio_target_payload(std::string client_id) { return Json{{"clientId", std::move(client_id)}}; }

// What the dashboard is told: the new colour, or the empty text for a cleared accent.
Json accent_event_payload(const std::optional<std::string>& color) { return Json(color.value_or(std::string())); }

// The change of the file. A file that cannot be read is never replaced by
// the default: the pads are told why it cannot be read.
std::expected<std::optional<Json>, std::string> accented_layout(const LayoutView& current,
                                                                const std::optional<std::string>& color) {
    if (!current.loaded) return std::unexpected(current.loaded.error());
    return with_active_board_accent(*current.loaded, color ? Json(*color) : Json(nullptr));
}

}  // namespace

Json error_toast(std::string error) { return Json{{"error", std::move(error)}, {"kind", "error"}}; }

bool PadMessageState::mark_warned(const std::string& ip) {
    std::lock_guard lock(warned_lock_);
    return WARNED_OLD_CLIENT_IPS.insert(ip).second;
}

ClientInfoReport read_client_info(const Json& payload) {
    ClientInfoReport report;
    if (!payload.is_object()) return report;
    if (auto protocol = payload.find("protocol"); protocol != payload.end()) {
        if (protocol->is_number_unsigned()) {
            report.protocol = protocol->get<std::uint64_t>();
        } else if (protocol->is_number_integer() && protocol->get<std::int64_t>() >= 0) {
            report.protocol = static_cast<std::uint64_t>(protocol->get<std::int64_t>());
        }
    }
    if (auto standby = payload.find("standby"); standby != payload.end() && standby->is_boolean()) {
        report.standby = standby->get<bool>();
    }
    return report;
}

VersionNotice version_notice_for(const ClientInfoReport& report) {
    if (report.protocol == 0) return VersionNotice::too_old;
    if (report.protocol < static_cast<std::uint64_t>(PROTOCOL_VERSION) && !report.standby) return VersionNotice::older_app;
    return VersionNotice::none;
}

std::string version_notice_message(VersionNotice notice, bool english) {
    OrderedJson payload;
    if (notice == VersionNotice::too_old) {
        payload["error"] = english ? kTooOldEnglish : kTooOldVietnamese;
        payload["kind"] = "error";
    } else {
        payload["error"] = english ? kOlderAppEnglish : kOlderAppVietnamese;
        payload["kind"] = "info";
    }
    return encode_ws_message("toast", payload);
}

bool is_accent_color(std::string_view color) {
    if (color.size() != 7 || color[0] != '#') return false;
    for (char c : color.substr(1)) {
        if (hex_digit_value(c) < 0) return false;
    }
    return true;
}

Json with_active_board_accent(Json layout, const Json& value) {
    if (!layout.is_object()) return layout;
    auto active = text_member(layout, "activeBoardId");
    auto boards = layout.find("boards");
    if (!active || boards == layout.end() || !boards->is_array()) return layout;
    std::string active_id(*active);
    for (auto& board : *boards) {
        if (text_member(board, "id") == active_id) board["accentColor"] = value;
    }
    return layout;
}

void handle_ping(PadContext& context) { context.send_direct(encode_ws_message("pong")); }

void handle_client_info(PadContext& context, PadMessageState& state, const Json& payload) {
    ClientInfoReport report = read_client_info(payload);
    VersionNotice notice = version_notice_for(report);
    if (notice == VersionNotice::older_app && !state.mark_warned(context.peer_ip)) notice = VersionNotice::none;
    if (notice != VersionNotice::none) {
        context.send_direct(version_notice_message(notice, context.app.core.flags.tray_lang_is_english()));
    }
    context.set_standby(report.standby);
    context.app.link->clients.update_client_info(context.conn, text_member(payload, "name"),
                                                 text_member(payload, "platform"), report.standby);
}

void handle_audio_outputs(PadContext& context, const Json& payload) {
    ClientRegistry& clients = context.app.link->clients;
    clients.update_client_info(context.conn, text_member(payload, "deviceName"), text_member(payload, "platform"),
                               context.standby());
    if (text_member(payload, "clientId")) clients.set_client_audio_outputs(context.conn, payload);
}

boost::asio::awaitable<void> broadcast_audio_target(App& app, std::string client_id) {
    co_await app.link->WS_HUB.broadcast_message("audio_target", audio_target_payload(std::move(client_id)));
}

boost::asio::awaitable<void> handle_audio_claim(App& app, const Json& payload) {
    auto client_id = text_member(payload, "clientId");
    if (!client_id || client_id->empty()) co_return;
    co_await broadcast_audio_target(app, std::string(*client_id));
}

boost::asio::awaitable<void> handle_set_accent(App& app, std::optional<std::string> color) {
    if (color && !is_accent_color(*color)) {
        co_await app.link->WS_HUB.broadcast_toast(error_toast(key_with_detail("natv.invalidColor", *color)));
        co_return;
    }
    auto saved = co_await app.core.layout_saves.update(
        app, [&color](const LayoutView& current) { return accented_layout(current, color); }, LayoutSaveEffects{},
        [&app, &color](const LayoutCommit&) { app.link->events.send("accent-changed", accent_event_payload(color)); });
    if (!saved) co_await app.link->WS_HUB.broadcast_toast(error_toast(saved.error()));
}

}  // namespace vl
