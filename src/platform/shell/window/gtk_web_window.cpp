#include "platform/shell/window/gtk_web_window.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <gdk/gdkx.h>

#include "platform/shell/window/gtk_pixbuf.hpp"
#include "platform/shell/window/page_rules.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// The web view's storage (local storage, IndexedDB, caches) lives in the
// application's data folder, so that the page's master copy of the layout
// survives a restart.
WebKitWebContext* persistent_web_context(const std::filesystem::path& data_dir) {
    auto base = data_dir / "webview";
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    if (ec) log_line("warn", "app", "web view data folder " + base.string() + ": " + ec.message());
    auto data = base.string(), cache = (base / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return context;
}

bool is_x11_window(GtkWidget* window) {
    GdkWindow* gdk = gtk_widget_get_window(window);
    return gdk != nullptr && GDK_IS_X11_WINDOW(gdk);
}

void script_dialog_answered(GtkDialog* box, gint response, gpointer data) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    }
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

GtkWebWindow::GtkWebWindow(const WindowSettings& settings, const RgbaImage& icon, const std::filesystem::path& data_dir,
                           WebWindowHooks hooks)
    : label_(settings.label), hooks_(std::move(hooks)) {
    context_ = persistent_web_context(data_dir);
    webkit_web_context_register_uri_scheme(context_, std::string(kPageScheme).c_str(), &GtkWebWindow::serve_page_file,
                                           this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string handler(kBridgeHandler);
    g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(&GtkWebWindow::on_bridge_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
    std::string bridge(window_bridge_script());
    WebKitUserScript* script =
        webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                         nullptr));
    g_object_unref(content);
    WebKitSettings* view_settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(view_settings, settings.devtools_extensions);
    webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(&GtkWebWindow::on_script_dialog), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(settings.width),
                                static_cast<gint>(settings.height));
    gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), settings.decorated);
    gtk_window_set_deletable(GTK_WINDOW(window_), settings.closable);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), settings.focused_when_shown);
    if (GdkPixbuf* pixbuf = pixbuf_from_rgba(icon)) {
        gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
        g_object_unref(pixbuf);
    }
    set_min_size(settings.min_width, settings.min_height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWebWindow::on_delete), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkWebWindow::on_window_state), this);
    // Realised while hidden, so that the page loads before the window is shown.
    gtk_widget_realize(window_);
    webkit_web_view_load_uri(view_, page_url(settings.url).c_str());
}

GtkWebWindow::~GtkWebWindow() {
    if (window_ != nullptr) {
        gtk_widget_destroy(window_);
        g_object_unref(window_);
    }
    if (context_ != nullptr) g_object_unref(context_);
}

std::string GtkWebWindow::label() const { return label_; }

WindowState GtkWebWindow::state() const {
    WindowState s;
    s.label = label_;
    s.visible = gtk_widget_get_visible(window_);
    s.minimized = minimized_;
    s.focused = s.visible && gtk_window_is_active(GTK_WINDOW(window_));
    const char* title = gtk_window_get_title(GTK_WINDOW(window_));
    s.title = title ? title : "";
    gint width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    s.width = static_cast<std::uint32_t>(std::max(width, 0));
    s.height = static_cast<std::uint32_t>(std::max(height, 0));
    s.min_width = min_width_;
    s.min_height = min_height_;
    s.zoom = webkit_web_view_get_zoom_level(view_);
    return s;
}

bool GtkWebWindow::show() {
    gtk_widget_show(window_);
    return true;
}

bool GtkWebWindow::hide() {
    gtk_widget_hide(window_);
    return true;
}

bool GtkWebWindow::unminimize() {
    gtk_window_deiconify(GTK_WINDOW(window_));
    return true;
}

bool GtkWebWindow::set_focus() {
    if (!gtk_widget_get_visible(window_)) return false;
    // A fresh server time makes window managers honour the request (their
    // focus-stealing rules refuse one without a time).
    guint32 time = is_x11_window(window_) ? gdk_x11_get_server_time(gtk_widget_get_window(window_)) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(GTK_WINDOW(window_), time);
    return true;
}

bool GtkWebWindow::set_title(std::string title) {
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    return true;
}

bool GtkWebWindow::set_size(std::uint32_t width, std::uint32_t height) {
    gtk_window_resize(GTK_WINDOW(window_), static_cast<gint>(std::max(width, min_width_)),
                      static_cast<gint>(std::max(height, min_height_)));
    return true;
}

bool GtkWebWindow::set_min_size(std::uint32_t width, std::uint32_t height) {
    min_width_ = width;
    min_height_ = height;
    GdkGeometry geometry{};
    geometry.min_width = static_cast<gint>(width);
    geometry.min_height = static_cast<gint>(height);
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return true;
}

bool GtkWebWindow::set_zoom(double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return false;
    webkit_web_view_set_zoom_level(view_, factor);
    return true;
}

double GtkWebWindow::scale_factor() const { return gtk_widget_get_scale_factor(window_); }

std::optional<MonitorInfo> GtkWebWindow::monitor(bool primary) const {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    GdkMonitor* monitor = primary || gdk == nullptr ? gdk_display_get_primary_monitor(display)
                                                    : gdk_display_get_monitor_at_window(display, gdk);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const char* model = gdk_monitor_get_model(monitor);
    return MonitorInfo{model ? model : "", area.width, area.height,
                       static_cast<double>(gdk_monitor_get_scale_factor(monitor))};
}

void GtkWebWindow::dispatch_event(std::string_view event, const OrderedJson& payload) {
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr || !is_page_uri(uri)) return;
    std::string script = event_dispatch_script(event, payload);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkWebWindow::serve_page_file(WebKitURISchemeRequest* request, gpointer self) {
    auto* window = static_cast<GtkWebWindow*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<std::string> key = uri && is_page_uri(uri) && path ? page_file_key(path) : std::nullopt;
    std::optional<PageFile> file = key ? window->hooks_.files(*key) : std::nullopt;
    if (!file) return finish_not_found(request, path);

    // The bytes move into the stream, which the response owns.
    auto* body = new std::string(std::move(file->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer text) { delete static_cast<std::string*>(text); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
    if (file->content_type == "text/html") {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy", window->hooks_.page_policy.c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean GtkWebWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                         gpointer self) {
    auto* window = static_cast<GtkWebWindow*>(self);
    JSCContext* js = jsc_value_get_context(value);
    // Only the app's own page reaches the native side.
    const char* uri = webkit_web_view_get_uri(window->view_);
    if (uri == nullptr || !is_page_uri(uri) || !jsc_value_is_string(value)) {
        window->answer_call(reply, js, IpcOutcome::forbidden("the bridge serves the app's own page only"));
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string call(text ? text : "");
    g_free(text);
    webkit_script_message_reply_ref(reply);
    g_object_ref(js);
    window->hooks_.call(std::move(call), [window, reply, js](IpcOutcome outcome) {
        auto shared = std::make_shared<IpcOutcome>(std::move(outcome));
        window->hooks_.post_to_main([window, reply, js, shared] {
            window->answer_call(reply, js, *shared);
            webkit_script_message_reply_unref(reply);
            g_object_unref(js);
        });
    });
    return TRUE;
}

void GtkWebWindow::answer_call(WebKitScriptMessageReply* reply, JSCContext* js, const IpcOutcome& outcome) {
    std::string text = bridge_reply_text(outcome);
    JSCValue* answer = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* window = static_cast<GtkWebWindow*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw ? raw : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_uri(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Navigation and new windows stay on the app's own scheme; a link that
    // the user follows elsewhere opens in the browser instead.
    webkit_policy_decision_ignore(decision);
    bool followed = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                    webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (followed && !is_page_uri(uri)) {
        window->hooks_.open_external(uri);
    } else {
        log_line("info", "app", "navigation refused: " + uri);
    }
    return TRUE;
}

gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    // The shell decides; the window itself is never destroyed by a close.
    static_cast<GtkWebWindow*>(self)->hooks_.close_requested();
    return TRUE;
}

gboolean GtkWebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    static_cast<GtkWebWindow*>(self)->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

gboolean GtkWebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    auto kind = webkit_script_dialog_get_dialog_type(dialog);
    if (kind != WEBKIT_SCRIPT_DIALOG_ALERT && kind != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    auto* window = static_cast<GtkWebWindow*>(self);
    bool confirm = kind == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window->window_), GTK_DIALOG_MODAL,
                                            confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                            confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                            webkit_script_dialog_get_message(dialog));
    // Answered when the person does; the page waits meanwhile.
    webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(&script_dialog_answered), dialog);
    gtk_widget_show(box);
    return TRUE;
}

}  // namespace vl
