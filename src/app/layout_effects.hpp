// What follows every save of layout.json, wired into the layout's saves once
// at start: the audio relay follows the layout (a failure is logged and told
// to the pads as an error toast; the save still stands), the tray menu is
// rebuilt from the saved document, and every pad gets it as "sync_layout",
// encoded once per save; the greeting then sends the same bytes while the
// file holds them.
#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/layout_saves.hpp"

namespace vl {

struct App;

// The "sync_layout" message of a save (made on the blocking pool, any thread).
std::shared_ptr<const std::string> sync_layout_of_save(App& app, const LayoutCommit& commit);

boost::asio::awaitable<void> after_layout_save(App& app, const LayoutCommit& commit,
                                               std::shared_ptr<const std::string> message, LayoutSaveEffects effects);

// Called once, before anything saves the layout.
void install_layout_save_effects(App& app);

}  // namespace vl
