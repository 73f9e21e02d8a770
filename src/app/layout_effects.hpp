// What follows every save of layout.json, wired into the layout's owner once
// at start: the audio relay follows the layout (a failure is logged and told
// to the pads as an error toast; the save still stands), the tray menu is
// rebuilt from the saved document, and every pad gets it as "sync_layout".
#pragma once

#include <boost/asio/awaitable.hpp>

#include "core/layout_saves.hpp"

namespace vl {

struct App;

boost::asio::awaitable<void> after_layout_save(App& app, const LayoutCommit& commit, LayoutSaveEffects effects);

// Called once, before anything saves the layout.
void install_layout_save_effects(App& app);

}  // namespace vl
