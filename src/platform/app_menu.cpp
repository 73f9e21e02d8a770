#include "platform/app_menu.hpp"

namespace vl {
namespace {

class UnavailableAppMenu final : public AppMenuPort {
public:
    std::vector<MenuEntry> entries() override { return {}; }
    std::expected<std::string, std::string> resolve_shortcut(std::string_view) override {
        return std::unexpected(std::string(kNoShortcutTarget));
    }
};

}  // namespace

std::unique_ptr<AppMenuPort> AppMenuPort::unavailable() { return std::make_unique<UnavailableAppMenu>(); }

}  // namespace vl
