#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/clipboard.hpp"
#include "platform/ports.hpp"

namespace vl {
namespace {

// Sets (or, with nullopt, removes) an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct SelectionCase {
    const char* name;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    std::optional<std::string> sim;
    bool works;  // false: every opening fails as not supported
};

TEST(ClipboardPortSelection, TheClipboardFollowsTheDisplay) {
    const SelectionCase cases[] = {
        {"no display: kept in memory", std::nullopt, std::nullopt, std::nullopt, true},
        {"Wayland without X11", std::nullopt, "wayland-0", std::nullopt, false},
        {"an X display that cannot be reached", ":987", std::nullopt, std::nullopt, false},
        {"simulated whatever the display", ":987", "wayland-0", "input,clipboard", true},
    };
    for (const auto& c : cases) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv sim("VELMORA_SIM", c.sim);
        testing::internal::CaptureStderr();
        auto port = select_clipboard_port();
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(port) << c.name;
        auto session = port->open();
        EXPECT_EQ(session.has_value(), c.works) << c.name;
        if (!c.works) {
            EXPECT_EQ(session.error().text(),
                      "The selected clipboard is not supported with the current system configuration.")
                << c.name;
            EXPECT_NE(log.find("[clip] no clipboard: "), std::string::npos) << c.name << ": " << log;
            continue;
        }
        ASSERT_TRUE((*session)->set_bytes(ClipFormat::text, "kept"));
        session->reset();
        auto again = port->open();
        EXPECT_EQ(*(*again)->read_bytes(ClipFormat::text), "kept") << c.name;
    }
}

}  // namespace
}  // namespace vl
