// The dashboard event of an item received from a pad, and the small reply
// objects of this subsystem. Built by plain functions, never by braced lists
// inside a coroutine (g++ 12 mishandles their temporaries there).
#pragma once

#include <string>

#include "core/app.hpp"
#include "platform/shell/shell.hpp"
#include "util/json.hpp"

namespace vl {

// "clip-received" {"from", "kind"} and, for a file, its "name" and "path".
inline void emit_clip_received(App& app, const std::string& from, const char* kind, const std::string* name = nullptr,
                               const std::string* path = nullptr) {
    Json payload = {{"from", from}, {"kind", kind}};
    if (name != nullptr) payload["name"] = *name;
    if (path != nullptr) payload["path"] = *path;
    app.shell.emit("clip-received", std::move(payload));
}

inline Json ok_payload() { return Json{{"ok", true}}; }
inline Json error_payload(std::string text) { return Json{{"error", std::move(text)}}; }

}  // namespace vl
