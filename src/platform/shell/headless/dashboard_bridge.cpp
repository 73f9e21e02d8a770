#include "platform/shell/headless/dashboard_bridge.hpp"

#include <cstddef>
#include <optional>

#include "platform/shell/page_bridge.hpp"

namespace vl {
namespace {

// invoke(command, args): POST to /__vl/ipc/<command>, or /__vl/svc/<command>
// for a framework service ("app.version"); resolves with "ok" and rejects
// with the "err" text. storage.load() and storage.write({set, remove}): the
// page's storage at /__vl/storage (the first load's request made as the
// bridge starts). A 401 (this browser is not signed in) also
// raises the window event "velmora:sign-in-required", which the page shows.
// A dialog that the companion hands back ({"inPage": true, "defaultPath"}) is
// asked here, with the browser's own boxes: confirm for a question, alert for
// a message, a path typed into prompt (starting from the default path) for
// open and save. listen(event, handler): one shared WebSocket to
// /__vl/events for all listeners, opened on first use and opened again after
// it drops (a restart of the program), dispatching {"event", "payload"} by
// name; when it opens again after a drop, or after a refusal, the page is
// loaded anew, as a restarted program shows its dashboard from the start; a
// socket that closes before it ever opened asks the companion whether this
// browser is still signed in. Resolves with the unlisten function once the
// socket is open (or has failed to open, the handler staying registered for
// the next attempt).
constexpr std::string_view kTransport = R"JS(
  const EVENTS_PATH = "/__vl/events";
  const STORAGE_PATH = "/__vl/storage";
  const REOPEN_DELAY_MS = 1000;
  const SIGN_IN_REQUIRED = "velmora:sign-in-required";
  const KEEPALIVE_MAX_BYTES = 60000;
  let socket = null;
  let waiting = [];
  let wasOpen = false;
  let refused = false;

  function signInRequired() {
    refused = true;
    window.dispatchEvent(new Event(SIGN_IN_REQUIRED));
  }

  function fetchOf(path, method, body) {
    const request = { method, credentials: "same-origin", headers: { "Content-Type": "application/json" } };
    if (body !== undefined) {
      request.body = JSON.stringify(body);
      // A write made as the tab closes still arrives (small bodies only).
      request.keepalive = request.body.length < KEEPALIVE_MAX_BYTES;
    }
    return fetch(path, request);
  }

  function answerOf(fetching) {
    return fetching.then(
      async (response) => {
        let reply = null;
        try {
          reply = await response.json();
        } catch (_) {
          reply = null;
        }
        if (response.status === 401) signInRequired();
        const fallback = "HTTP " + response.status;
        if (!response.ok) throw replyErrorText(reply, fallback);
        return replyValue(reply, fallback);
      },
      rejectedCall);
  }

  function send(path, method, body) {
    return answerOf(fetchOf(path, method, body));
  }

  // The page's start waits for its storage before anything else: asked for
  // here, while the page is parsed, it comes while the scripts load. Its
  // reply is read (a 401 told) only when the page first loads the storage.
  let earlyLoad = fetchOf(STORAGE_PATH, "GET", undefined);
  earlyLoad.catch(() => undefined);

  function call(name, args) {
    const base = name.includes(".") ? "/__vl/svc/" : "/__vl/ipc/";
    return send(base + encodeURIComponent(name), "POST", args === undefined || args === null ? {} : args);
  }

  // The page's storage, kept by the companion: every browser profile sees
  // the same master copy of the layout.
  const storage = Object.freeze({
    load: () => {
      const fetching = earlyLoad ?? fetchOf(STORAGE_PATH, "GET", undefined);
      earlyLoad = null;
      return answerOf(fetching);
    },
    write: (changes) => send(STORAGE_PATH, "POST", changes).then(() => undefined),
  });

  function dialogText(args, fallback) {
    const title = typeof args.title === "string" && args.title !== "" ? args.title : "";
    const message = typeof args.message === "string" && args.message !== "" ? args.message : fallback;
    return title !== "" && title !== message ? title + "\n\n" + message : message;
  }

  function filterHint(args) {
    const filters = Array.isArray(args.filters) ? args.filters : [];
    const extensions = filters.flatMap((f) => (f && Array.isArray(f.extensions) ? f.extensions : []));
    return extensions.length > 0 ? " (" + extensions.map((e) => "*." + e).join(", ") + ")" : "";
  }

  function askForPath(label, args, start) {
    const typed = window.prompt(dialogText(args, label + filterHint(args)), start);
    if (typed === null || typed.trim() === "") return null;
    return typed.trim();
  }

  // The person at the page answers: yes/no, a message seen, or a path.
  function pageDialog(operation, args, reply) {
    const start = typeof reply.defaultPath === "string" ? reply.defaultPath : "";
    switch (operation) {
      case "ask":
      case "confirm":
        return window.confirm(dialogText(args, ""));
      case "message":
        window.alert(dialogText(args, ""));
        return true;
      case "open": {
        const label = args.directory ? "Path of the folder to open" : "Path of the file to open";
        const path = askForPath(label, args, start);
        return path !== null && args.multiple ? [path] : path;
      }
      case "save":
        return askForPath("Save as (path of the file)", args, start);
      default:
        throw "dialog." + operation + " is not available";
    }
  }

  function invoke(command, args) {
    const name = String(command);
    return call(name, args).then((value) => {
      const asksPage = name.startsWith("dialog.") && value !== null && typeof value === "object" && value.inPage === true;
      return asksPage ? pageDialog(name.slice("dialog.".length), args && typeof args === "object" ? args : {}, value) : value;
    });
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
    let opened = false;
    socket = ws;
    ws.onopen = () => {
      opened = true;
      if (wasOpen || refused) {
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
      // A refused upgrade looks like any other close: ask with a plain call.
      if (!opened && !refused) call("app.identifier", {}).catch(() => undefined);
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
