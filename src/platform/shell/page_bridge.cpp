#include "platform/shell/page_bridge.hpp"

#include <cstdint>
#include <span>

#include "util/base64.hpp"
#include "util/sha256.hpp"

namespace vl {
namespace {

constexpr std::string_view kBridgeStart = R"JS((() => {
  "use strict";
  const handlers = new Map();

  function dispatch(message) {
    const listeners = handlers.get(message.event);
    if (!listeners) return;
    for (const handler of [...listeners]) {
      try {
        handler({ event: message.event, payload: message.payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  function addListener(event, handler) {
    const name = String(event);
    const entry = (message) => handler(message);
    if (!handlers.has(name)) handlers.set(name, new Set());
    handlers.get(name).add(entry);
    return () => {
      const listeners = handlers.get(name);
      if (listeners && listeners.delete(entry) && listeners.size === 0) handlers.delete(name);
    };
  }

  function replyErrorText(reply, fallback) {
    if (reply !== null && typeof reply === "object" && typeof reply.err === "string") return reply.err;
    return fallback;
  }

  function replyValue(reply, fallback) {
    if (reply !== null && typeof reply === "object" && "ok" in reply) return reply.ok;
    throw replyErrorText(reply, fallback);
  }

  function rejectedCall(error) {
    throw String(error && error.message ? error.message : error);
  }
)JS";

constexpr std::string_view kBridgeEnd = R"JS(
  window.__VELMORA__ = Object.freeze({ invoke, listen, storage });
})();
)JS";

}  // namespace

std::string page_bridge_script(std::string_view transport) {
    std::string script;
    script.reserve(kBridgeStart.size() + transport.size() + kBridgeEnd.size());
    script.append(kBridgeStart).append(transport).append(kBridgeEnd);
    return script;
}

std::string script_hash_source(std::string_view script) {
    auto digest = sha256(script);
    return "'sha256-" + base64_encode(std::span<const std::uint8_t>(digest)) + "'";
}

}  // namespace vl
