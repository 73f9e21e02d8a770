#include "platform/shell/window/gtk_test_bus.hpp"

#include "platform/shell/shell_services.hpp"
#include "platform/shell/window/gtk_web_window.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

std::string object_path(const std::string& identifier) {
    std::string path = "/";
    for (char c : identifier) path.push_back(c == '.' ? '/' : c);
    return path + "/Test";
}

void return_text(GDBusMethodInvocation* invocation, const std::string& text) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text.c_str()));
}

void evaluated(GObject* view, GAsyncResult* result, gpointer data) {
    auto* invocation = static_cast<GDBusMethodInvocation*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_IO_ERROR, G_IO_ERROR_FAILED, "%s",
                                              error ? error->message : "evaluation failed");
        if (error) g_error_free(error);
        return;
    }
    char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    return_text(invocation, json ? json : "null");
    g_free(json);
    g_object_unref(value);
}

}  // namespace

TestBus::TestBus(GtkWebWindow& window, const std::string& identifier)
    : window_(window), interface_(identifier + ".Test"), path_(object_path(identifier)) {
    std::string xml = "<node><interface name='" + interface_ +
                      "'><method name='Evaluate'><arg type='s' name='body' direction='in'/>"
                      "<arg type='s' name='json' direction='out'/></method>"
                      "<method name='Window'><arg type='s' name='json' direction='out'/></method></interface></node>";
    node_ = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    owner_ = g_bus_own_name(G_BUS_TYPE_SESSION, interface_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, &TestBus::on_bus,
                            nullptr, nullptr, this, nullptr);
}

TestBus::~TestBus() {
    if (owner_ != 0) g_bus_unown_name(owner_);
    if (node_ != nullptr) g_dbus_node_info_unref(node_);
}

void TestBus::on_bus(GDBusConnection* connection, const gchar*, gpointer self) {
    auto* bus = static_cast<TestBus*>(self);
    static const GDBusInterfaceVTable vtable{&TestBus::on_call, nullptr, nullptr, {}};
    GError* error = nullptr;
    g_dbus_connection_register_object(connection, bus->path_.c_str(), bus->node_->interfaces[0], &vtable, bus, nullptr,
                                      &error);
    if (error) {
        log_line("error", "app", std::string("test bus: ") + error->message);
        g_error_free(error);
    }
}

void TestBus::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* bus = static_cast<TestBus*>(self);
    if (g_strcmp0(method, "Window") == 0) return return_text(invocation, window_state_json(bus->window_.state()).dump());
    const gchar* body = nullptr;
    g_variant_get(parameters, "(&s)", &body);
    webkit_web_view_call_async_javascript_function(bus->window_.web_view(), body, -1, nullptr, nullptr, nullptr,
                                                   nullptr, &evaluated, invocation);
}

}  // namespace vl
