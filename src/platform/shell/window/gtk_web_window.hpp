// The main window: a GTK window holding a WebKit web view that shows the
// page from the app's own scheme, with the bridge, the navigation rules,
// persistent web storage and native script dialogs. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/shell/shell.hpp"
#include "platform/shell/window/window_module.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vl {

struct WebWindowHooks {
    // The close button (or the window manager) asks the window to close.
    std::function<void()> close_requested;
    // A call of the page's invoke(): the JSON text it sent; `done` may answer
    // from any thread.
    std::function<void(std::string call, IpcDone done)> call;
    // A foreign link the user followed: for the browser.
    std::function<void(std::string url)> open_external;
    std::function<void(std::function<void()>)> post_to_main;
    // The page's files and its content-security policy.
    std::function<std::optional<PageFile>(std::string_view path)> files;
    std::string page_policy;
};

class GtkWebWindow final : public Window {
public:
    GtkWebWindow(const WindowSettings& settings, const RgbaImage& icon, const std::filesystem::path& data_dir,
                 WebWindowHooks hooks);
    ~GtkWebWindow() override;

    std::string label() const override;
    WindowState state() const override;
    bool show() override;
    bool hide() override;
    bool unminimize() override;
    bool set_focus() override;
    bool set_title(std::string title) override;
    bool set_size(std::uint32_t width, std::uint32_t height) override;
    bool set_min_size(std::uint32_t width, std::uint32_t height) override;
    bool set_zoom(double factor) override;
    double scale_factor() const override;
    // Logical pixels; nothing when GDK cannot tell.
    std::optional<MonitorInfo> monitor(bool primary) const override;

    // Hands an event to the page's listeners (dropped while no page listens).
    void dispatch_event(std::string_view event, const OrderedJson& payload);
    WebKitWebView* web_view() const { return view_; }
    GtkWidget* widget() const { return window_; }

private:
    static void serve_page_file(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    void answer_call(WebKitScriptMessageReply* reply, JSCContext* js, const IpcOutcome& outcome);

    std::string label_;
    WebWindowHooks hooks_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    bool minimized_ = false;
    std::uint32_t min_width_ = 0;
    std::uint32_t min_height_ = 0;
};

}  // namespace vl
