#include "core/layout_saves.hpp"

#include <algorithm>
#include <future>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "platform/runtime.hpp"

namespace vl {

// One save waiting for the writer, and what the writer found for it.
struct LayoutSaves::Waiting {
    Waiting(asio::any_io_executor executor, LayoutOwner::Save save, LayoutSaveEffects effects, Announce announce)
        : save(std::move(save)), effects(effects), announce(std::move(announce)), done(std::move(executor), 1) {}

    LayoutOwner::Save save;
    LayoutSaveEffects effects;
    Announce announce;
    Saved result = std::nullopt;
    std::shared_ptr<const std::string> message;
    std::exception_ptr failure;  // thrown while it was written or followed
    // Given a permit once the save and its effects are done.
    asio::experimental::concurrent_channel<void(boost::system::error_code)> done;
};

asio::awaitable<LayoutSaves::Saved> LayoutSaves::save(App& app, LayoutOwner::Save save, LayoutSaveEffects effects,
                                                      Announce announce) {
    auto waiting = std::make_shared<Waiting>(executor_, std::move(save), effects, std::move(announce));
    bool start_writer = false;
    {
        std::lock_guard hold(lock_);
        waiting_.push_back(waiting);
        start_writer = !std::exchange(writing_, true);
    }
    if (start_writer) asio::co_spawn(executor_, write_waiting(app), asio::detached);
    co_await waiting->done.async_receive(asio::use_awaitable);
    if (waiting->failure) std::rethrow_exception(waiting->failure);
    co_return std::move(waiting->result);
}

std::optional<LayoutSaves::Batch> LayoutSaves::next_batch() {
    std::lock_guard hold(lock_);
    if (waiting_.empty()) {
        writing_ = false;
        return std::nullopt;
    }
    auto end = waiting_.begin() + static_cast<std::ptrdiff_t>(std::min(waiting_.size(), kLayoutSavesPerWrite));
    Batch batch(waiting_.begin(), end);
    waiting_.erase(waiting_.begin(), end);
    return batch;
}

asio::awaitable<void> LayoutSaves::write_waiting(App& app) {
    while (auto batch = next_batch()) {
        std::exception_ptr failure;
        try {
            co_await run_blocking(app.runtime.blocking_pool(), [this, &app, &batch] { write_batch(app, *batch); });
        } catch (...) {
            failure = std::current_exception();
        }
        for (const auto& waiting : *batch) {
            if (failure) {
                waiting->failure = failure;
            } else {
                try {
                    co_await run_effects(app, *waiting);
                } catch (...) {
                    waiting->failure = std::current_exception();
                }
            }
            waiting->done.try_send(boost::system::error_code{});
        }
    }
}

// A change that throws fails its own save only: the other saves of its batch
// go on, and its caller gets the exception.
LayoutOwner::Save LayoutSaves::kept_apart(Waiting& waiting) {
    LayoutOwner::Save save = std::move(waiting.save);
    if (!save.change) return save;
    save.change = [change = std::move(save.change), &waiting](const LayoutView& current) -> ChangeResult {
        try {
            return change(current);
        } catch (...) {
            waiting.failure = std::current_exception();
            return std::unexpected(std::string("the change failed"));
        }
    };
    return save;
}

void LayoutSaves::write_batch(App& app, Batch& batch) {
    std::vector<LayoutOwner::Save> saves;
    saves.reserve(batch.size());
    for (const auto& waiting : batch) saves.push_back(kept_apart(*waiting));
    // Each save's message is made on other threads of the pool while the
    // durable write goes on; a failed write drops them.
    std::vector<std::future<std::shared_ptr<const std::string>>> messages(batch.size());
    auto render_meanwhile = [this, &app, &messages](const std::vector<Saved>& planned) {
        for (std::size_t i = 0; i < planned.size(); ++i) {
            if (!render_ || !planned[i] || !*planned[i]) continue;
            std::packaged_task<std::shared_ptr<const std::string>()> task(
                [this, commit = **planned[i]] { return render_(commit); });
            messages[i] = task.get_future();
            app.runtime.blocking_pool().submit(std::move(task));
        }
    };
    auto results = app.core.layout.save_in_order(app.config_dir(), std::move(saves), render_meanwhile);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Waiting& waiting = *batch[i];
        waiting.result = std::move(results[i]);
        if (messages[i].valid()) waiting.message = made_message(messages[i], waiting.result);
    }
}

// A message whose making failed is made again by the effects: the write
// stands, and neither this save nor the others of its batch fail for it.
std::shared_ptr<const std::string> LayoutSaves::made_message(std::future<std::shared_ptr<const std::string>>& made,
                                                             const Saved& result) {
    try {
        auto message = made.get();
        if (result && *result) return message;
    } catch (...) {
    }
    return nullptr;
}

asio::awaitable<void> LayoutSaves::run_effects(App& app, Waiting& waiting) {
    if (!waiting.result || !*waiting.result) co_return;
    const LayoutCommit& commit = **waiting.result;
    if (waiting.announce) waiting.announce(commit);
    if (!after_save_) co_return;
    if (!waiting.message && render_) waiting.message = render_(commit);
    co_await after_save_(app, commit, waiting.message, waiting.effects);
}

asio::awaitable<LayoutSaves::Saved> LayoutSaves::update(App& app, LayoutOwner::Change change,
                                                        LayoutSaveEffects effects, Announce announce) {
    // A named save, not a temporary: g++ 12 mishandles temporaries in a co_await's arguments.
    LayoutOwner::Save one{std::move(change), {}};
    co_return co_await save(app, std::move(one), effects, std::move(announce));
}

asio::awaitable<LayoutSaves::Saved> LayoutSaves::replace(App& app, Json layout, LayoutSaveEffects effects) {
    LayoutOwner::Save one{{}, std::move(layout)};
    co_return co_await save(app, std::move(one), effects, {});
}

}  // namespace vl
