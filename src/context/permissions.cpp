#include "context/permissions.hpp"

#include "context/app_context.hpp"

namespace vl {
namespace {

// Each row: a service and the operations of it that the main window may call.
struct ServiceGrants {
    std::string_view service;
    std::vector<std::string_view> operations;
};

std::vector<ServiceGrants> granted_services() {
    return {
        {"app",
         {"name", "version", "identifier", "bundleType", "frameworkVersion", "multipleWindowsSupported",
          "registerListener", "removeListener"}},
        {"autostart", {"enable", "disable", "isEnabled"}},
        {"dialog", {"message", "ask", "open", "save"}},
        {"event", {"emit", "emitTo", "listen", "unlisten"}},
        {"image", {"fromBytes", "fromPath", "fromRgba", "rgba", "size"}},
        {"menu",
         {"new", "append", "prepend", "insert", "remove", "removeAt", "items", "get", "popup", "createDefault",
          "setAsAppMenu", "setAsWindowMenu", "text", "setText", "isEnabled", "setEnabled", "setAccelerator",
          "isChecked", "setChecked", "setIcon"}},
        {"path",
         {"basename", "dirname", "extname", "isAbsolute", "join", "normalize", "resolve", "resolveDirectory"}},
        {"process", {"exit", "relaunch"}},
        {"resources", {"close"}},
        {"tray",
         {"new", "getById", "removeById", "setIcon", "setMenu", "setTitle", "setTooltip", "setVisible",
          "setShowMenuOnLeftClick", "setTempDirPath"}},
        {"updater", {"check", "download", "install", "downloadAndInstall", "latestVersion", "openDownloadPage"}},
        {"webview", {"getAll", "toggleDevtools", "setZoom", "position", "size"}},
        {"window",
         {"getAll",          "availableMonitors", "currentMonitor", "primaryMonitor", "monitorFromPoint",
          "cursorPosition",  "innerPosition",     "outerPosition",  "innerSize",      "outerSize",
          "scaleFactor",     "isFocused",         "isMaximized",    "isMinimized",    "isVisible",
          "isResizable",     "isDecorated",       "isFullscreen",   "isMaximizable",  "isMinimizable",
          "isClosable",      "isEnabled",         "theme",          "title",          "toggleMaximize",
          "setSize",         "setMinSize"}},
    };
}

}  // namespace

PermissionTable main_window_permissions() {
    std::vector<PermissionGrant> grants;
    for (const auto& row : granted_services()) {
        for (auto op : row.operations) grants.push_back({row.service, op});
    }
    return PermissionTable(std::string(kMainWindowLabel), std::move(grants));
}

}  // namespace vl
