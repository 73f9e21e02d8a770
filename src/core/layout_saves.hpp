// Saves of layout.json and what follows them. A save and its effects (the
// caller's own announcement, then the relay sync, the tray rebuild and the
// pads' "sync_layout" that the top floor wires as one hook) run under one
// asynchronous lock, so that the effects of two saves come in the order of
// the saves and the last "sync_layout" the pads get is what the file holds.
// The read-modify-write itself runs on the blocking pool.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "core/layout_owner.hpp"

namespace vl {

struct App;

// Which of the after-save effects a save asks for; "sync_layout" always follows.
struct LayoutSaveEffects {
    bool sync_relay = false;
    bool rebuild_tray = false;
};

class LayoutSaves {
public:
    using AfterSave = std::function<boost::asio::awaitable<void>(App&, const LayoutCommit&, LayoutSaveEffects)>;
    // Runs first of the effects, for the caller's own event to the dashboard.
    using Announce = std::function<void(const LayoutCommit&)>;
    using Saved = std::expected<std::optional<LayoutCommit>, std::string>;

    explicit LayoutSaves(boost::asio::any_io_executor executor) : turn_(std::move(executor), 1) {}
    LayoutSaves(const LayoutSaves&) = delete;
    LayoutSaves& operator=(const LayoutSaves&) = delete;

    // Set once by the top floor before anything saves.
    void set_after_save(AfterSave hook) { after_save_ = std::move(hook); }

    // LayoutOwner::update, then, when it wrote, the announcement and the effects.
    boost::asio::awaitable<Saved> update(App& app, LayoutOwner::Change change, LayoutSaveEffects effects,
                                         Announce announce = {});
    // LayoutOwner::replace (the document as received), then the effects.
    boost::asio::awaitable<Saved> replace(App& app, Json layout, LayoutSaveEffects effects);

private:
    boost::asio::awaitable<Saved> save(App& app, std::function<Saved()> write, LayoutSaveEffects effects,
                                       const Announce& announce);

    // Holds one permit while a save and its effects run.
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> turn_;
    AfterSave after_save_;
};

}  // namespace vl
