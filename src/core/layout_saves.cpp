#include "core/layout_saves.hpp"

#include <boost/asio/use_awaitable.hpp>

#include "core/app.hpp"
#include "core/core_state.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

// Gives the turn back however the save ends. (Lambdas below capture by
// reference: g++ 12 destroys a coroutine's init-captures twice.)
class TurnHeld {
public:
    explicit TurnHeld(boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>& turn)
        : turn_(turn) {}
    TurnHeld(const TurnHeld&) = delete;
    TurnHeld& operator=(const TurnHeld&) = delete;
    ~TurnHeld() {
        turn_.try_receive([](boost::system::error_code) {});
    }

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>& turn_;
};

}  // namespace

asio::awaitable<LayoutSaves::Saved> LayoutSaves::save(App& app, std::function<Saved()> write,
                                                      LayoutSaveEffects effects, const Announce& announce) {
    co_await turn_.async_send(boost::system::error_code{}, asio::use_awaitable);
    TurnHeld held(turn_);
    Saved saved = co_await run_blocking(app.runtime.blocking_pool(), std::move(write));
    if (!saved || !*saved) co_return saved;
    if (announce) announce(**saved);
    if (after_save_) co_await after_save_(app, **saved, effects);
    co_return saved;
}

asio::awaitable<LayoutSaves::Saved> LayoutSaves::update(App& app, LayoutOwner::Change change,
                                                        LayoutSaveEffects effects, Announce announce) {
    ConfigDir dir = app.config_dir();
    co_return co_await save(
        app, [&app, &dir, &change]() -> Saved { return app.core.layout.update(dir, change); }, effects, announce);
}

asio::awaitable<LayoutSaves::Saved> LayoutSaves::replace(App& app, Json layout, LayoutSaveEffects effects) {
    ConfigDir dir = app.config_dir();
    co_return co_await save(
        app,
        [&app, &dir, &layout]() -> Saved {
            auto saved = app.core.layout.replace(dir, layout);
            if (!saved) return std::unexpected(saved.error());
            return std::move(*saved);
        },
        effects, {});
}

}  // namespace vl
