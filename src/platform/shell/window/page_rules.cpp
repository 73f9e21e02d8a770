#include "platform/shell/window/page_rules.hpp"

#include "platform/shell/page_bridge.hpp"

namespace vl {
namespace {

// invoke(command, args): one message to the native handler, whose reply is
// the JSON text {"ok": value} or {"err": text}; resolves with the value and
// rejects with the text. listen(event, handler): kept here and fed by
// __VELMORA_EVENT__, which the shell calls for each event in emit order;
// events with no listener are dropped. Resolves with the unlisten function.
// storage.load() and storage.write(changes): the page's storage, by the call
// names "vl:storage/GET" and "vl:storage/POST".
constexpr std::string_view kTransport = R"JS(
  const channel = window.webkit.messageHandlers.velmora;

  function invoke(command, args) {
    const call = JSON.stringify({ command: String(command), args: args === undefined ? null : args });
    return channel.postMessage(call).then((text) => {
      let reply = null;
      try {
        reply = JSON.parse(text);
      } catch (_) {
        reply = null;
      }
      return replyValue(reply, "no answer");
    }, rejectedCall);
  }

  function listen(event, handler) {
    return Promise.resolve(addListener(event, handler));
  }

  // The page's storage, kept by the companion (one master copy for every shell).
  const storage = Object.freeze({
    load: () => invoke("vl:storage/GET", null),
    write: (changes) => invoke("vl:storage/POST", changes).then(() => undefined),
  });

  Object.defineProperty(window, "__VELMORA_EVENT__", { value: dispatch });
)JS";

}  // namespace

std::string page_url(std::string_view relative) {
    while (relative.starts_with('/')) relative.remove_prefix(1);
    return std::string(kPageOrigin) + "/" + std::string(relative);
}

bool is_page_uri(std::string_view uri) {
    if (!uri.starts_with(kPageOrigin)) return false;
    std::string_view rest = uri.substr(kPageOrigin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::string> page_file_key(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    std::string_view rest = path;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (segment == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return "/" + std::string(path);
}

std::string menu_label(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '_') out.push_back('_');
        out.push_back(c);
    }
    return out;
}

std::string_view window_bridge_script() {
    static const std::string script = page_bridge_script(kTransport);
    return script;
}

std::expected<BridgeCall, std::string> parse_bridge_call(std::string_view text) {
    Json call = Json::parse(text, nullptr, false);
    if (call.is_discarded() || !call.is_object()) return std::unexpected(std::string("a bridge call is a JSON object"));
    auto command = call.find("command");
    if (command == call.end() || !command->is_string() || command->get_ref<const std::string&>().empty()) {
        return std::unexpected(std::string("a bridge call needs a text \"command\""));
    }
    BridgeCall out{command->get<std::string>(), Json::object()};
    if (auto args = call.find("args"); args != call.end() && !args->is_null()) {
        if (!args->is_object()) return std::unexpected("the arguments of " + out.command + " are not an object");
        out.args = *args;
    }
    return out;
}

std::optional<std::string_view> page_storage_method(std::string_view command) {
    constexpr std::string_view kPrefix = "vl:storage/";
    if (!command.starts_with(kPrefix)) return std::nullopt;
    std::string_view method = command.substr(kPrefix.size());
    if (method == "GET" || method == "POST") return method;
    return std::nullopt;
}

std::string bridge_reply_text(const IpcOutcome& outcome) {
    OrderedJson reply{{outcome.status == IpcOutcome::Status::ok ? "ok" : "err", outcome.value}};
    return dump_compact(reply);
}

std::string event_dispatch_script(std::string_view event, const OrderedJson& payload) {
    OrderedJson message{{"event", event}, {"payload", payload}};
    return "window.__VELMORA_EVENT__ && window.__VELMORA_EVENT__(" + dump_compact(message) + ");";
}

}  // namespace vl
