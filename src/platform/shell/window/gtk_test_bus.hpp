// The window shell's test surface, only with VELMORA_TEST_HOOKS=1: on the
// session bus, name "<identifier>.Test", object "/<identifier as path>/Test",
// interface "<identifier>.Test":
//   Evaluate(s body) -> (s json)  runs `body` as an async function in the
//                                  page and answers its result as JSON text
//   Window() -> (s json)           {"label", "visible", "minimized", "focused",
//                                  "title", "width", "height", "minWidth",
//                                  "minHeight", "zoom"} of the main window
#pragma once

#include <string>

#include <gio/gio.h>

namespace vl {

class GtkWebWindow;

class TestBus {
public:
    TestBus(GtkWebWindow& window, const std::string& identifier);
    ~TestBus();
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static void on_bus(GDBusConnection* connection, const gchar*, gpointer self);

    GtkWebWindow& window_;
    std::string interface_;
    std::string path_;
    guint owner_ = 0;
    GDBusNodeInfo* node_ = nullptr;
};

}  // namespace vl
