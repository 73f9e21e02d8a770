// The device link's own answers to pad messages: "ping", the version rules
// and standby of "client_info", the audio-output report, the audio claim and
// the board accent. Their rows of the pad-message table are in pad_routes.cpp.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "link/pad_context.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

// State that the pad-message handlers keep for the life of the process.
class PadMessageState {
public:
    // Records that `ip` was told its app is older; true the first time only.
    bool mark_warned(const std::string& ip);

private:
    std::mutex warned_lock_;
    // Addresses (without port) told about an older app; never cleared, so each
    // is told once per run of the program.
    std::set<std::string> WARNED_OLD_CLIENT_IPS;
};

// What a "client_info" payload reports: the protocol (1 unless a non-negative
// integer is given) and standby (false unless a bool is given). Pure.
struct ClientInfoReport {
    std::uint64_t protocol = 1;
    bool standby = false;
};
ClientInfoReport read_client_info(const Json& payload);

enum class VersionNotice { none, too_old, older_app };

// Which notice a report calls for, before the once-per-address rule: too-old
// every time, older-app only for a pad that is not in standby. Pure.
VersionNotice version_notice_for(const ClientInfoReport& report);

// The encoded "toast" {"error", "kind"} of a notice, English or Vietnamese. Pure.
std::string version_notice_message(VersionNotice notice, bool english);

// "#" and six hexadecimal digits, either case. Pure.
bool is_accent_color(std::string_view color);

// The layout with "accentColor" set to `value` on every board whose id is
// the active board's id; anything else unchanged. Pure.
Json with_active_board_accent(Json layout, const Json& value);

// {"error", "kind": "error"}: how a failed pad request is told to every pad. Pure.
Json error_toast(std::string error);

// "pong" to the asking pad.
void handle_ping(PadContext& context);

// Version notice, standby flag, registry update, in that order.
void handle_client_info(PadContext& context, PadMessageState& state, const Json& payload);

// Name and platform to the registry; the whole report stored for the
// dashboard when it carries a text "clientId".
void handle_audio_outputs(PadContext& context, const Json& payload);

// "audio_target" {"clientId"} to every pad.
boost::asio::awaitable<void> broadcast_audio_target(App& app, std::string client_id);

// Broadcasts the claimed pad's id as the audio target; an empty or missing id sends nothing.
boost::asio::awaitable<void> handle_audio_claim(App& app, const Json& payload);

// Sets (or, without a colour, clears) the accent of the active board, saves,
// tells the dashboard ("accent-changed") and every pad. Every failure is an
// error toast to all pads, and layout.json stays as it was.
boost::asio::awaitable<void> handle_set_accent(App& app, std::optional<std::string> color);

}  // namespace vl
