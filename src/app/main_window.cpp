#include "app/main_window.hpp"

#include <algorithm>

#include "context/app_context.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "platform/single_instance.hpp"
#include "platform/shell/shell.hpp"

namespace vl {

Window* get_main_window(App& app) { return app.shell.window(kMainWindowLabel); }

void show_main_window(App& app) {
    if (Window* window = get_main_window(app)) {
        window->show();
        window->unminimize();
        window->set_focus();
    }
}

void hide_main_window(App& app) {
    if (Window* window = get_main_window(app)) window->hide();
}

void handle_window_event(App& app, Window& window, WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::close_requested || window.label() != kMainWindowLabel) return;
    if (!app.core.flags.run_in_background()) {
        app.shell.exit(0);
        return;
    }
    hide_main_window(app);
    event.prevent_close();
}

void on_second_instance(App& app, const SecondLaunch&) {
    app.shell.post_to_main([&app] { show_main_window(app); });
}

bool is_dev_identifier(std::string_view identifier) { return identifier.ends_with(".dev"); }

std::string app_display_name(std::string_view identifier) {
    return is_dev_identifier(identifier) ? "Velmora Companion (Dev)" : "Velmora Companion";
}

bool has_hidden_arg(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--hidden") != args.end();
}

}  // namespace vl
