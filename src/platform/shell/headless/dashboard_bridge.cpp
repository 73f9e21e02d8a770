#include "platform/shell/headless/dashboard_bridge.hpp"

#include <cstddef>
#include <optional>

#include "platform/shell/page_bridge.hpp"

namespace vl {
namespace {

// invoke(command, args): POST to /__vl/ipc/<command>, or /__vl/svc/<command>
// for a framework service ("app.version"); resolves with "ok" and rejects
// with the "err" text. listen(event, handler): one shared WebSocket to
// /__vl/events for all listeners, opened on first use and opened again after
// it drops (a restart of the program), dispatching {"event", "payload"} by
// name; when it opens again after a drop the page is loaded anew, as a
// restarted program shows its dashboard from the start; resolves with the unlisten function once the socket is open (or has
// failed to open, the handler staying registered for the next attempt).
constexpr std::string_view kTransport = R"JS(
  const EVENTS_PATH = "/__vl/events";
  const REOPEN_DELAY_MS = 1000;
  let socket = null;
  let waiting = [];
  let wasOpen = false;

  function invoke(command, args) {
    const name = String(command);
    const base = name.includes(".") ? "/__vl/svc/" : "/__vl/ipc/";
    const request = {
      method: "POST",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args === undefined || args === null ? {} : args),
    };
    return fetch(base + encodeURIComponent(name), request).then(
      async (response) => {
        let reply = null;
        try {
          reply = await response.json();
        } catch (_) {
          reply = null;
        }
        const fallback = "HTTP " + response.status;
        if (!response.ok) throw replyErrorText(reply, fallback);
        return replyValue(reply, fallback);
      },
      rejectedCall);
  }

  function settleWaiting() {
    const ready = waiting;
    waiting = [];
    for (const resolve of ready) resolve();
  }

  function dispatchText(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (_) {
      return;
    }
    dispatch(message);
  }

  function openSocket() {
    if (socket !== null || handlers.size === 0) return;
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    const ws = new WebSocket(scheme + location.host + EVENTS_PATH);
    socket = ws;
    ws.onopen = () => {
      if (wasOpen) {
        location.reload();
        return;
      }
      wasOpen = true;
      settleWaiting();
    };
    ws.onmessage = (message) => dispatchText(message.data);
    ws.onclose = () => {
      socket = null;
      settleWaiting();
      setTimeout(openSocket, REOPEN_DELAY_MS);
    };
  }

  function listen(event, handler) {
    const unlisten = addListener(event, handler);
    return new Promise((resolve) => {
      if (socket !== null && socket.readyState === WebSocket.OPEN) {
        resolve(unlisten);
        return;
      }
      waiting.push(() => resolve(unlisten));
      openSocket();
    });
  }
)JS";

// Offset just past the ">" of the first opening tag named `tag` (letter case
// ignored), as in "<head>" or "<head lang=...>".
std::optional<std::size_t> after_opening_tag(std::string_view lower_html, std::string_view tag) {
    std::string opening = "<" + std::string(tag);
    for (std::size_t at = lower_html.find(opening); at != std::string_view::npos;
         at = lower_html.find(opening, at + 1)) {
        std::size_t next = at + opening.size();
        if (next >= lower_html.size()) return std::nullopt;
        char c = lower_html[next];
        if (c != '>' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '/') continue;  // <header>, <html-x>
        std::size_t close = lower_html.find('>', next);
        if (close == std::string_view::npos) return std::nullopt;
        return close + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string_view dashboard_bridge_script() {
    static const std::string script = page_bridge_script(kTransport);
    return script;
}

std::string inject_head_script(std::string_view html, std::string_view script) {
    // ASCII lower-casing keeps byte offsets; tags are ASCII.
    std::string lower(html);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::size_t at = after_opening_tag(lower, "head").or_else([&] { return after_opening_tag(lower, "html"); }).value_or(0);
    std::string out;
    out.reserve(html.size() + script.size() + 17);
    out.append(html.substr(0, at)).append("<script>").append(script).append("</script>").append(html.substr(at));
    return out;
}

}  // namespace vl
