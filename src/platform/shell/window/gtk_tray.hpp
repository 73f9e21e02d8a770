// The tray over StatusNotifier (libayatana-appindicator): each icon's menu
// is realised as a GTK menu, which the indicator exports over D-Bus
// (com.canonical.dbusmenu) to the desktop's panel. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <gtk/gtk.h>

#include "platform/shell/shell_config.hpp"
#include "platform/tray.hpp"

typedef struct _AppIndicator AppIndicator;

namespace vl {

class GtkTray final : public TrayPort {
public:
    // The icon image is written into `icon_dir` for the panel to read.
    GtkTray(std::filesystem::path icon_dir, RgbaImage icon) : icon_dir_(std::move(icon_dir)), icon_(std::move(icon)) {}
    ~GtkTray() override;

    std::expected<void, std::string> create_tray(TrayIconSpec spec) override;
    bool has_tray(std::string_view id) const override;
    std::expected<void, std::string> set_tray_menu(std::string_view id, TrayMenu menu) override;
    void remove_tray(std::string_view id) override;

private:
    struct Icon {
        AppIndicator* indicator = nullptr;
        GtkWidget* menu = nullptr;
        std::function<void(const std::string& item_id)> on_menu_event;
    };
    void install_menu(Icon& icon, const TrayMenu& menu);
    static void release(Icon& icon);

    std::filesystem::path icon_dir_;
    RgbaImage icon_;
    std::map<std::string, Icon, std::less<>> icons_;
};

}  // namespace vl
