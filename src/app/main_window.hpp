// The main window ("main") and what closing it means.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct App;
class Window;
struct WindowEvent;
struct SecondLaunch;

Window* get_main_window(App& app);
// Show, then unminimize, then focus; each result ignored.
void show_main_window(App& app);
void hide_main_window(App& app);

// Close of "main": quits with 0 when run-in-background is off, else hides
// the window and cancels the close. Every other event is ignored.
void handle_window_event(App& app, Window& window, WindowEvent& event);

// A later launch only brings the window forward.
void on_second_instance(App& app, const SecondLaunch& launch);

bool is_dev_identifier(std::string_view identifier);
std::string app_display_name(std::string_view identifier);
// "--hidden" anywhere in the command line, compared whole and case-sensitively.
bool has_hidden_arg(const std::vector<std::string>& args);

}  // namespace vl
