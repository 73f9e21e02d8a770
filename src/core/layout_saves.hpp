// Saves of layout.json and what follows them. One writer at a time: the saves
// that come while a write is under way wait for it and are then written
// together, each on the layout the one before it left, made durable by one
// write of what the last leaves; so a burst of changes costs a durable write
// per batch, not per change, and none is lost. Then, in the order of the
// saves, each one's effects: the caller's own announcement, then the relay
// sync, the tray rebuild and the pads' "sync_layout" that the top floor wires
// as one hook, so that the last "sync_layout" the pads get is what the file
// holds. The writes run on the blocking pool, and so does the making of each
// save's "sync_layout" text, once per save, while its durable write goes on.
#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/layout_owner.hpp"

namespace vl {

struct App;

// The most saves written by one durable write; more wait for the next.
inline constexpr std::size_t kLayoutSavesPerWrite = 32;

// Which of the after-save effects a save asks for; "sync_layout" always follows.
struct LayoutSaveEffects {
    bool sync_relay = false;
    bool rebuild_tray = false;
};

class LayoutSaves {
public:
    using Saved = LayoutOwner::Saved;
    // Made on the blocking pool, once per save: its "sync_layout" message
    // (made again with the effects, should that fail).
    using Render = std::function<std::shared_ptr<const std::string>(const LayoutCommit&)>;
    using AfterSave = std::function<boost::asio::awaitable<void>(
        App&, const LayoutCommit&, std::shared_ptr<const std::string> message, LayoutSaveEffects)>;
    // Runs first of the effects, for the caller's own event to the dashboard.
    using Announce = std::function<void(const LayoutCommit&)>;

    explicit LayoutSaves(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}
    LayoutSaves(const LayoutSaves&) = delete;
    LayoutSaves& operator=(const LayoutSaves&) = delete;

    // Set once by the top floor before anything saves.
    void set_after_save(Render render, AfterSave hook) {
        render_ = std::move(render);
        after_save_ = std::move(hook);
    }

    // LayoutOwner::update, then, when it wrote, the announcement and the effects.
    boost::asio::awaitable<Saved> update(App& app, LayoutOwner::Change change, LayoutSaveEffects effects,
                                         Announce announce = {});
    // LayoutOwner::replace (the document as received), then the effects.
    boost::asio::awaitable<Saved> replace(App& app, Json layout, LayoutSaveEffects effects);

private:
    struct Waiting;
    using Batch = std::vector<std::shared_ptr<Waiting>>;

    boost::asio::awaitable<Saved> save(App& app, LayoutOwner::Save save, LayoutSaveEffects effects,
                                       Announce announce);
    // The writer: batch after batch until none waits.
    boost::asio::awaitable<void> write_waiting(App& app);
    using ChangeResult = std::expected<std::optional<Json>, std::string>;
    std::optional<Batch> next_batch();
    static LayoutOwner::Save kept_apart(Waiting& waiting);
    void write_batch(App& app, Batch& batch);
    static std::shared_ptr<const std::string> made_message(std::future<std::shared_ptr<const std::string>>& made,
                                                           const Saved& result);
    boost::asio::awaitable<void> run_effects(App& app, Waiting& waiting);

    boost::asio::any_io_executor executor_;
    std::mutex lock_;
    Batch waiting_;        // under lock_
    bool writing_ = false;  // under lock_: the writer runs
    Render render_;
    AfterSave after_save_;
};

}  // namespace vl
