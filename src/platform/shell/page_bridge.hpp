// What the page-side bridges of the shells share. Each shell gives the page
// `window.__VELMORA__ = { invoke, listen, storage }` over its own transport (HTTP and
// a WebSocket on loopback, the web view's script message handler); around
// that transport they are one script: the listeners by event name, the
// dispatch of an event to a copy of them (one that throws does not stop the
// others), and the reading of a reply {"ok": value} or {"err": text}.
#pragma once

#include <string>
#include <string_view>

namespace vl {

// The whole bridge: the shared part, then `transport`, in one strict
// function run at once. The transport defines `invoke`, `listen` and
// `storage` ({load() → {key: text}, write({set, remove})}: the page's
// storage, kept by the companion). It may use the shared helpers:
// addListener(event, handler) → unlisten, dispatch({event, payload}),
// replyValue(reply, fallback) (the "ok" value, else throws the "err" text or
// `fallback`), replyErrorText(reply, fallback) and rejectedCall(error)
// (rethrows it as its text). The script ends by freezing
// { invoke, listen, storage } into window.__VELMORA__.
std::string page_bridge_script(std::string_view transport);

// "'sha256-<base64 of the digest>'", the policy source that allows an inline script.
std::string script_hash_source(std::string_view script);

}  // namespace vl
