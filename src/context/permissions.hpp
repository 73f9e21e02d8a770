// Which desktop-shell services the web UI may call: an explicit table of
// (service, operation) grants for the windows whose label matches. The
// program's own IPC commands are not in it and are always allowed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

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

// The grants of the main window.
PermissionTable main_window_permissions();

}  // namespace vl
