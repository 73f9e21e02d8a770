// The headless shell's tray: icons kept as models, shown to tests and clicked
// by them through the test surface. Main thread only, like any tray.
#pragma once

#include <map>
#include <string>

#include "platform/tray.hpp"

namespace vl {

class SimTray final : public TrayPort {
public:
    std::expected<void, std::string> create_tray(TrayIconSpec spec) override;
    bool has_tray(std::string_view id) const override;
    std::expected<void, std::string> set_tray_menu(std::string_view id, TrayMenu menu) override;
    void remove_tray(std::string_view id) override;

    // The first icon as {"id", "tooltip", "items"}; null when there is none.
    Json first_tray_json() const;
    // A click on an enabled item of the first icon's menu (submenus included).
    std::expected<void, std::string> click_item(const std::string& item_id);

private:
    std::map<std::string, TrayIconSpec, std::less<>> icons_;
};

}  // namespace vl
