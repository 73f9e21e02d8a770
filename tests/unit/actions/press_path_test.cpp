// A pad's press on its way to the keys: checked against the layout the owner
// keeps, on the press's own task, so that a busy blocking pool does not hold
// it up and a hand edit of layout.json is still seen by the next press.
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "actions/press_check.hpp"
#include "core/layout_file.hpp"
#include "platform/input_event_text.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

constexpr auto kPatience = 5s;

Json shortcut_button(const std::string& keys) {
    return {{"id", "btn_1"}, {"label", "x"}, {"backgroundColor", "#000000"}, {"actionType", "shortcut"},
            {"shortcutValue", keys}};
}

std::string layout_text(const std::string& keys) {
    Json layout = {{"activeBoardId", "b1"}, {"boards", {{{"id", "b1"}, {"name", "B"}, {"buttons", {shortcut_button(keys)}}}}}};
    return layout.dump();
}

// Waits for `done`, checking now and then, at most kPatience.
template <class Done>
bool eventually(Done done) {
    for (auto until = std::chrono::steady_clock::now() + kPatience; !done();) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class PressPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_layout("Ctrl+C");
        settle();
    }

    std::filesystem::path layout_file() const { return app.config_dir() / kLayoutFileName; }

    void write_layout(const std::string& keys) {
        std::filesystem::create_directories(app.config_dir());
        std::ofstream(layout_file(), std::ios::binary | std::ios::trunc) << layout_text(keys);
    }

    // Until its change is old enough for the owner to trust the file's bytes,
    // every read opens it again.
    void settle() {
        ASSERT_TRUE(eventually([&] {
            app.core.layout.current(app.config_dir());
            auto reads = app.core.layout.file_reads();
            app.core.layout.current(app.config_dir());
            return app.core.layout.file_reads() == reads;
        }));
    }

    // Presses as a pad does; true once `count` key events in all have
    // arrived, false at a report (a refusal) or when they do not come.
    bool press(const std::string& keys, std::size_t count) {
        std::size_t reports = app.shell.events().size();
        on_trigger_macro(app.app, shortcut_button(keys));
        eventually([&] { return app.input.events().size() >= count || app.shell.events().size() > reports; });
        return app.input.events().size() >= count;
    }

    TestApp app;
};

// Every blocking thread is taken by work that waits (a stuck sound server,
// slow clipboards ...): a press of an unchanged layout still runs.
TEST_F(PressPathTest, APressDoesNotWaitForTheBlockingPool) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waiting{0};
    for (int i = 0; i < 2; ++i) {
        app.runtime.blocking_pool().submit([released, &waiting] {
            ++waiting;
            released.wait();
        });
    }
    ASSERT_TRUE(eventually([&] { return waiting == 2; }));
    bool ran = press("Ctrl+C", 4);
    release.set_value();
    EXPECT_TRUE(ran) << "the press waited for the blocking pool";
    EXPECT_EQ(event_texts(app.input.events()),
              (Texts{"Control down", "Unicode('c') down", "Unicode('c') up", "Control up"}));
}

// A save holds the owner through its flushes: a press meanwhile waits for it
// on the blocking pool, never on a runtime worker (here the only one).
TEST(PressPathBusyOwner, APressDuringASaveHoldsNoWorker) {
    TestApp app({.workers = 1});
    ASSERT_FALSE(app.core.layout.save_layout(app.config_dir(), Json::parse(layout_text("Ctrl+C"))));
    std::promise<void> inside, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread saving([&] {
        (void)app.core.layout.update(app.config_dir(), [&](const LayoutView&) -> std::expected<std::optional<Json>, std::string> {
            inside.set_value();
            released.wait();
            return std::nullopt;
        });
    });
    inside.get_future().wait();
    on_trigger_macro(app.app, shortcut_button("Ctrl+C"));
    auto other = asio::co_spawn(app.runtime.executor(), []() -> asio::awaitable<void> { co_return; }, asio::use_future);
    bool worker_free = other.wait_for(kPatience) == std::future_status::ready;
    release.set_value();
    saving.join();
    EXPECT_TRUE(worker_free) << "the press held the runtime's worker while the owner was busy";
    EXPECT_TRUE(eventually([&] { return app.input.events().size() == 4; }));
}

// An edit by hand of the same size and modification time, right after a
// press: the next press checks against the edited file.
TEST_F(PressPathTest, AHandEditIsSeenByTheNextPress) {
    ASSERT_TRUE(press("Ctrl+C", 4));
    struct stat before {};
    ASSERT_EQ(::stat(layout_file().c_str(), &before), 0);
    write_layout("Ctrl+V");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, layout_file().c_str(), times, 0), 0);
    testing::internal::CaptureStderr();
    on_trigger_macro(app.app, shortcut_button("Ctrl+C"));
    ASSERT_TRUE(eventually([&] { return !app.shell.events().empty(); }));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.shell.events()[0].second["error"], std::string(kPressRefused));
    ASSERT_TRUE(press("Ctrl+V", 8));
    EXPECT_EQ(event_texts(app.input.events()),
              (Texts{"Control down", "Unicode('c') down", "Unicode('c') up", "Control up",  //
                     "Control down", "Unicode('v') down", "Unicode('v') up", "Control up"}));
}

}  // namespace
}  // namespace vl
