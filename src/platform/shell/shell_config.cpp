#include "platform/shell/shell_config.hpp"

#include <algorithm>

namespace vl {

bool PermissionTable::allows(std::string_view window_label, std::string_view service,
                             std::string_view operation) const {
    if (window_label != window_label_) return false;
    return std::any_of(grants_.begin(), grants_.end(), [&](const PermissionGrant& g) {
        return g.service == service && g.operation == operation;
    });
}

bool PermissionTable::allows(std::string_view window_label, std::string_view qualified_operation) const {
    auto dot = qualified_operation.find('.');
    if (dot == std::string_view::npos) return false;
    return allows(window_label, qualified_operation.substr(0, dot), qualified_operation.substr(dot + 1));
}

std::string PagePolicy::text(std::string_view ipc_origin, std::string_view asset_origin,
                             const std::vector<std::string>& script_hashes) const {
    std::string out;
    for (const auto& directive : directives) {
        if (!out.empty()) out.append("; ");
        out.append(directive.name).append(" ").append(directive.sources);
        switch (directive.completed_with) {
            case Completion::none: break;
            case Completion::ipc_origin:
                if (!ipc_origin.empty()) out.append(" ").append(ipc_origin);
                break;
            case Completion::asset_origin:
                if (!asset_origin.empty()) out.append(" ").append(asset_origin);
                break;
            case Completion::script_hashes:
                for (const auto& hash : script_hashes) out.append(" ").append(hash);
                break;
        }
    }
    return out;
}

}  // namespace vl
