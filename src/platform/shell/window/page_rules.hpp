// The window shell's page rules, free of GTK so that tables of cases test
// them: the app's own scheme and which addresses belong to it, the page-side
// bridge over the web view's script message handler and its messages, and
// menu labels.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/ipc.hpp"
#include "platform/shell/page_bridge.hpp"
#include "util/json.hpp"

namespace vl {

// The page is served on this scheme, registered as secure, at one origin.
inline constexpr std::string_view kPageScheme = "velmora";
inline constexpr std::string_view kPageOrigin = "velmora://app";
// The name of the script message handler behind the bridge.
inline constexpr std::string_view kBridgeHandler = "velmora";

// The address of a page file named relative to the root ("index.html").
std::string page_url(std::string_view relative);

// Whether an address belongs to the app's own origin (exact scheme and host,
// no user, port or look-alike host); every other address is foreign.
bool is_page_uri(std::string_view uri);

// The file key of a request path on the app's scheme: "/" + the path
// without its leading slashes; nullopt for a path that climbs ("..").
std::optional<std::string> page_file_key(std::string_view path);

// GTK menus take "_" as the mark of a mnemonic; a label shows its text as
// written once each "_" is doubled.
std::string menu_label(std::string_view text);

// The script the web view runs at the start of every page of the app:
// `window.__VELMORA__ = { invoke, listen, storage }` over the script
// message handler.
std::string_view window_bridge_script();

// A call of the page's invoke(): {"command": text, "args": object or null}.
struct BridgeCall {
    std::string command;
    Json args;
};
std::expected<BridgeCall, std::string> parse_bridge_call(std::string_view text);

// The bridge's storage calls go by names that no command or service can
// have ("vl:storage/GET", "vl:storage/POST"): the method, or nullopt for
// any other call.
std::optional<std::string_view> page_storage_method(std::string_view command);

// The answer the page's invoke() reads: {"ok": value} or {"err": text}.
std::string bridge_reply_text(const IpcOutcome& outcome);

// The script that hands one event to the page's listeners.
std::string event_dispatch_script(std::string_view event, const OrderedJson& payload);

}  // namespace vl
