// What a desktop shell is told about the application when its event loop
// starts: plain data, filled in by the program from its built-in
// configuration, so that no shell knows where that configuration comes from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct WindowSettings {
    std::string label;
    std::string url;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t min_width = 0;
    std::uint32_t min_height = 0;
    bool visible_at_creation = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorated = true;
    bool focused_when_shown = true;
    bool drag_and_drop = true;
    bool zoom_hotkeys = false;
    bool devtools_extensions = false;
    bool incognito = false;
};

// Which framework services the web UI may call: an explicit table of
// (service, operation) grants for the window whose label matches. The
// program's own IPC commands are not in it and are always allowed.
struct PermissionGrant {
    std::string_view service;
    std::string_view operation;
};

class PermissionTable {
public:
    PermissionTable() = default;
    PermissionTable(std::string window_label, std::vector<PermissionGrant> grants)
        : window_label_(std::move(window_label)), grants_(std::move(grants)) {}

    bool allows(std::string_view window_label, std::string_view service, std::string_view operation) const;
    // "service.operation", as the dashboard names a call.
    bool allows(std::string_view window_label, std::string_view qualified_operation) const;

    std::span<const PermissionGrant> grants() const { return grants_; }
    const std::string& window_label() const { return window_label_; }

private:
    std::string window_label_;
    std::vector<PermissionGrant> grants_;
};

// The page's content-security policy: directives in order, each with its
// fixed sources; the shell completes some of them with what only it knows
// (the origin it answers calls on, the origin it serves files from, the
// hashes of the scripts it injects).
struct PagePolicy {
    enum class Completion { none, ipc_origin, asset_origin, script_hashes };
    struct Directive {
        std::string name;
        std::string sources;
        Completion completed_with = Completion::none;
    };
    std::vector<Directive> directives;

    // "name sources[ completion]" per directive, joined by "; ".
    std::string text(std::string_view ipc_origin, std::string_view asset_origin,
                     const std::vector<std::string>& script_hashes) const;
};

struct ShellConfig {
    // What the page's app.name, app.version and app.identifier answer.
    std::string product_name;
    std::string version;
    std::string identifier;
    WindowSettings window;
    RgbaImage window_icon;
    PermissionTable permissions;
    PagePolicy page_policy;
};

}  // namespace vl
