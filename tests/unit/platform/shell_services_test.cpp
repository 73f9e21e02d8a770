#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/headless/headless_window.hpp"
#include "platform/shell/shell_services.hpp"

namespace vl {
namespace {

// Both shells route the page's calls through ShellServices; this fixture
// runs "main-thread" work inline and records what reached the handlers.
class ShellServicesTest : public ::testing::Test {
protected:
    ShellServicesTest()
        : services([](std::function<void()> job) { job(); }, [this] { return static_cast<Window*>(window.get()); }) {
        config.product_name = "Velmora";
        config.version = "1.2.3";
        config.identifier = "com.example.app";
        config.window.label = "main";
        config.window.width = 800;
        config.window.height = 600;
        config.window.min_width = 400;
        config.window.min_height = 300;
        config.permissions = PermissionTable("main", {{"app", "version"},
                                                      {"window", "setSize"},
                                                      {"window", "innerSize"},
                                                      {"window", "currentMonitor"},
                                                      {"webview", "setZoom"},
                                                      {"updater", "check"},
                                                      {"tray", "new"}});
        window = std::make_unique<HeadlessWindow>(config.window);
        services.set_config(config);
    }

    IpcOutcome call(std::string name, Json args = Json::object()) {
        std::optional<IpcOutcome> got;
        services.call(std::move(name), std::move(args), [&](IpcOutcome outcome) { got = std::move(outcome); });
        EXPECT_TRUE(got.has_value());
        return got.value_or(IpcOutcome::err("no answer"));
    }

    ShellConfig config;
    std::unique_ptr<HeadlessWindow> window;
    ShellServices services;
    std::vector<std::string> reached;
};

TEST_F(ShellServicesTest, CallsAreRoutedAndChecked) {
    services.set_ipc_handler([this](std::string name, Json args, IpcDone done) {
        reached.push_back("command " + name);
        done(IpcOutcome::ok(args));
    });
    services.register_service("updater", [this](std::string operation, Json, IpcDone done) {
        reached.push_back("updater " + operation);
        done(IpcOutcome::ok("checked"));
    });
    using S = IpcOutcome::Status;
    struct Case {
        const char* name;
        Json args;
        S status;
        Json value;
    } cases[] = {
        {"get_server_info", {{"x", 1}}, S::ok, {{"x", 1}}},
        {"app.version", Json::object(), S::ok, "1.2.3"},
        {"updater.check", Json::object(), S::ok, "checked"},
        // Granted, but neither registered nor the shell's own.
        {"tray.new", Json::object(), S::err, "tray.new is not available"},
        // Not granted: refused before any handler sees it.
        {"app.name", Json::object(), S::forbidden, "app.name is not allowed"},
        {"updater.install", Json::object(), S::forbidden, "updater.install is not allowed"},
        {"window.", Json::object(), S::forbidden, "window. is not allowed"},
        {"window.setSize", {{"width", 900.4}}, S::err, "window.setSize needs \"width\" and \"height\""},
        {"window.setSize", {{"width", 900.4}, {"height", 100}}, S::ok, nullptr},
        // The minimum size holds.
        {"window.innerSize", Json::object(), S::ok, {{"width", 900}, {"height", 300}}},
        {"window.currentMonitor", Json::object(), S::ok,
         {{"name", "headless"}, {"width", 1920}, {"height", 1080}, {"scaleFactor", 1.0}}},
        {"webview.setZoom", {{"factor", 0}}, S::err, "webview.setZoom needs a positive number \"factor\""},
        {"webview.setZoom", {{"factor", 1.5}}, S::ok, nullptr},
    };
    for (const auto& c : cases) {
        IpcOutcome got = call(c.name, c.args);
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(Json(got.value), c.value) << c.name;  // member order aside
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"command get_server_info", "updater check"}));
    EXPECT_EQ(window->state().zoom, 1.5);
}

TEST_F(ShellServicesTest, WithoutHandlerOrWindow) {
    IpcOutcome unknown = call("get_server_info");
    EXPECT_EQ(unknown.status, IpcOutcome::Status::not_found);
    EXPECT_EQ(unknown.value, "unknown command: get_server_info");
    window.reset();
    EXPECT_EQ(call("window.innerSize").value, "window not found: main");
    // The app's facts need no window.
    EXPECT_EQ(call("app.version").value, "1.2.3");
}

}  // namespace
}  // namespace vl
