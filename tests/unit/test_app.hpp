// An application handle for tests of every folder: simulated input and volume,
// a shell that records dashboard events and runs a main thread of its own, a
// temporary configuration folder, and one pad subscribed to the hub.
#pragma once

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include "actions/action_state.hpp"
#include "actions/button_config.hpp"
#include "app/layout_effects.hpp"
#include "context/app_context.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "platform/sim/sim_tray.hpp"
#include "platform/sim/sim_input.hpp"
#include "platform/sim/sim_volume.hpp"
#include "temp_dir.hpp"
#include "util/clock.hpp"

namespace vl {

// A button with the required fields and the given action type.
inline ButtonConfig test_button(std::string id, std::string action_type) {
    ButtonConfig b;
    b.id = std::move(id);
    b.label = "x";
    b.background_color = "#000000";
    b.action_type = std::move(action_type);
    return b;
}

class TestShell final : public Shell {
public:
    explicit TestShell(std::filesystem::path config_dir)
        : config_dir_(std::move(config_dir)), work_(main_.get_executor()), thread_([this] { main_.run(); }) {
        main_id_ = thread_.get_id();
    }
    ~TestShell() override {
        work_.reset();
        main_.stop();
        thread_.join();
    }

    SimTray tray;  // main thread only

    // What has_listener answers; events are recorded either way.
    std::atomic<bool> page_listens{true};

    // While set, closures posted to the main thread are dropped unrun.
    std::atomic<bool> drop_main_jobs{false};

    // How many closures were handed to the main thread.
    std::atomic<unsigned> main_jobs_posted{0};

    void post_to_main(std::function<void()> job) override {
        ++main_jobs_posted;
        if (drop_main_jobs) return;
        boost::asio::post(main_, std::move(job));
    }
    bool on_main_thread() const override { return std::this_thread::get_id() == main_id_; }
    std::thread::id main_thread_id() const { return main_id_; }

    // Runs `fn` on the main thread and waits for its result.
    template <class F>
    auto on_main(F fn) {
        std::packaged_task<std::invoke_result_t<F&>()> task(std::move(fn));
        auto result = task.get_future();
        post_to_main([&task] { task(); });
        return result.get();
    }

    std::expected<int, std::string> run_event_loop(const ShellConfig&, SetupHook) override {
        return std::unexpected("not in tests");
    }
    void exit(int) override {}
    void restart() override {}
    Window* window(std::string_view) override { return nullptr; }
    void set_window_event_hook(WindowEventHook) override {}
    TrayPort& trays() override { return tray; }
    void emit(std::string event, OrderedJson payload) override {
        std::lock_guard guard(lock_);
        events_.emplace_back(std::move(event), Json(std::move(payload)));
    }
    bool has_listener(std::string_view) const override { return page_listens; }
    void set_ipc_handler(IpcHandler) override {}
    void register_service(std::string, IpcHandler) override {}
    IpcHandler dialog_service() override { return {}; }
    DirResult config_dir() const override { return config_dir_; }
    DirResult data_dir() const override { return config_dir_; }
    DirResult download_dir() const override { return config_dir_; }

    std::vector<std::pair<std::string, Json>> events() const {
        std::lock_guard guard(lock_);
        return events_;
    }

private:
    std::filesystem::path config_dir_;
    boost::asio::io_context main_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
    std::thread::id main_id_;
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, Json>> events_;
};

struct TestAppOptions {
    SimVolume::Options volume{};
    bool volume_available = true;  // false: no sound server
    EndpointVolumePort* other_volume = nullptr;  // used instead of the simulated one
    InputPort* other_input = nullptr;            // likewise
    unsigned workers = 2;
};

class TestApp {
public:
    explicit TestApp(TestAppOptions options = {})
        : options_(options), runtime(options.workers, 2), volume(options.volume) {
        app.link = &link;
        app.actions = &actions;
        install_layout_save_effects(app);
        run(link.WS_HUB.install_sender(pads));
    }

    template <class T>
    T run(boost::asio::awaitable<T> task) {
        return boost::asio::co_spawn(runtime.executor(), std::move(task), boost::asio::use_future).get();
    }

    // The messages the pads have received since the last call.
    std::vector<std::string> pad_messages() {
        std::vector<std::string> out;
        for (auto got = pad.try_receive(); got.kind == BroadcastReceive::Kind::message; got = pad.try_receive()) {
            out.push_back(*got.text);
        }
        return out;
    }

    const std::filesystem::path& config_dir() const { return dir.path(); }

private:
    EndpointVolumePort& volume_port() {
        if (!options_.volume_available) return *no_volume_;
        return options_.other_volume ? *options_.other_volume : volume;
    }

    std::unique_ptr<EndpointVolumePort> no_volume_ = EndpointVolumePort::unavailable();

    TestAppOptions options_;

public:
    TempDir dir;
    Runtime runtime;
    TestShell shell{dir.path()};
    AppContext context{};
    SystemClock clock;
    Ports ports;
    CoreState core{runtime.executor()};
    LinkState link{runtime.executor()};
    SimInput input;
    SimVolume volume;
    ActionState actions{runtime.executor(), options_.other_input ? *options_.other_input : input, volume_port()};
    App app{context, shell, runtime, clock, ports, core};
    BroadcastSender pads{kHubCapacity};
    BroadcastReceiver pad = pads.subscribe({});
};

}  // namespace vl
