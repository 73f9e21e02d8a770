// The XTest backend against a real X server: Xvfb on a free display, with
// the RECORD extension reporting the key events the server generated and the
// keyboard-map changes made around them, in the order the server saw them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "actions/input_context.hpp"
#include "actions/media_key.hpp"
#include "actions/shortcut.hpp"
#include "actions/text_input.hpp"
#include "platform/linux/x11_input.hpp"

// Last: Xlib's macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

extern char** environ;

namespace vl {
namespace {

using Texts = std::vector<std::string>;

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

// Xvfb on a display number it picks itself (-displayfd), ended with the test.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd_text = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", "+extension", "RECORD",
                              "-screen", "0", "320x240x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) pid_ = -1;
        if (pid_ > 0) display_ = read_display(fds[0]);
        close(fds[0]);
    }
    ~Xvfb() { stop(); }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    const std::string& display() const { return display_; }

private:
    static std::string read_display(int fd) {
        std::string number;
        pollfd wait{fd, POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') number.push_back(c);
        return number.empty() ? "" : ":" + number;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// Key events as "keysym down", translated with the keyboard map in force
// when the server generated each event.
class KeyRecorder {
public:
    explicit KeyRecorder(const std::string& display)
        : control_(XOpenDisplay(display.c_str())), data_(XOpenDisplay(display.c_str())) {
        XDisplayKeycodes(control_, &min_code_, &max_code_);
        map_ = keyboard_map(control_);
        XRecordRange* range = XRecordAllocRange();
        range->device_events.first = KeyPress;
        range->device_events.last = KeyRelease;
        range->core_requests.first = X_ChangeKeyboardMapping;
        range->core_requests.last = X_ChangeKeyboardMapping;
        XRecordClientSpec clients = XRecordAllClients;
        context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(control_, False);
        reader_ = std::thread([this] { XRecordEnableContext(data_, context_, &KeyRecorder::on_data, reinterpret_cast<XPointer>(this)); });
        started_.get_future().wait();
    }
    ~KeyRecorder() {
        stop();
        XRecordFreeContext(control_, context_);
        XCloseDisplay(data_);
        XCloseDisplay(control_);
    }

    Texts stop() {
        if (reader_.joinable()) {
            XRecordDisableContext(control_, context_);
            XSync(control_, False);
            reader_.join();
        }
        return events_;
    }

    // The map now, for checking that borrowed key codes were given back.
    std::map<int, std::vector<KeySym>> current_map() { return keyboard_map(control_); }
    const std::map<int, std::vector<KeySym>>& initial_map() const { return initial_; }

private:
    std::map<int, std::vector<KeySym>> keyboard_map(Display* display) {
        int per = 0;
        int count = max_code_ - min_code_ + 1;
        KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code_), count, &per);
        std::map<int, std::vector<KeySym>> map;
        for (int i = 0; i < count; ++i) map[min_code_ + i].assign(syms + i * per, syms + (i + 1) * per);
        XFree(syms);
        if (initial_.empty()) initial_ = map;
        return map;
    }

    static void on_data(XPointer self, XRecordInterceptData* data) {
        static_cast<KeyRecorder*>(static_cast<void*>(self))->take(data);
        XRecordFreeData(data);
    }

    void take(const XRecordInterceptData* data) {
        if (data->category == XRecordStartOfData) started_.set_value();
        const auto* bytes = reinterpret_cast<const unsigned char*>(data->data);
        if (data->category == XRecordFromClient && bytes[0] == X_ChangeKeyboardMapping) apply_mapping(bytes);
        if (data->category == XRecordFromServer && (bytes[0] & 0x7F) >= KeyPress && (bytes[0] & 0x7F) <= KeyRelease) {
            const auto& syms = map_[bytes[1]];
            events_.push_back(keysym_name(syms.empty() ? NoSymbol : syms[0]) +
                              ((bytes[0] & 0x7F) == KeyPress ? " down" : " up"));
        }
    }

    // Xlib's name, but Unicode keysyms as "U0416" without the string that
    // XKeysymToString allocates for them.
    static std::string keysym_name(KeySym sym) {
        if ((sym & 0xFF000000UL) == 0x01000000UL) {
            char text[16];
            std::snprintf(text, sizeof text, "U%04lX", sym & 0x00FFFFFFUL);
            return text;
        }
        const char* name = XKeysymToString(sym);
        return name ? name : "NoSymbol";
    }

    // ChangeKeyboardMapping: count, length, first key code, keysyms per key code, pad, keysyms.
    void apply_mapping(const unsigned char* request) {
        int count = request[1];
        int first = request[4];
        int per = request[5];
        const auto* syms = reinterpret_cast<const std::uint32_t*>(request + 8);
        for (int i = 0; i < count; ++i) map_[first + i].assign(syms + i * per, syms + (i + 1) * per);
    }

    Display* control_;
    Display* data_;
    int min_code_ = 0;
    int max_code_ = 0;
    std::map<int, std::vector<KeySym>> initial_;
    std::map<int, std::vector<KeySym>> map_;
    XRecordContext context_ = 0;
    std::promise<void> started_;
    std::thread reader_;
    Texts events_;
};

class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (xvfb_.display().empty()) {
            if (in_ci()) FAIL() << "Xvfb could not be started";
            GTEST_SKIP() << "Xvfb could not be started";
        }
    }

    Xvfb xvfb_;
};

TEST_F(X11InputTest, ShortcutsMediaKeysAndTextReachTheServer) {
    X11Input port(xvfb_.display());
    InputState state(&port);
    KeyRecorder recorder(xvfb_.display());
    ASSERT_TRUE(probe_input(state));
    ASSERT_TRUE(run_shortcut(state, "Ctrl+Shift+A"));
    ASSERT_TRUE(press_media_key(state, "volume_up"));
    ASSERT_TRUE(run_shortcut(state, "Alt+ж"));
    ASSERT_TRUE(type_text(state, "aé\tЖ\n😀"));
    EXPECT_EQ(recorder.stop(),
              (Texts{"Control_L down", "Shift_L down", "a down", "a up", "Shift_L up", "Control_L up",
                     "XF86AudioRaiseVolume down", "XF86AudioRaiseVolume up",
                     "Alt_L down", "U0436 down", "U0436 up", "Alt_L up",
                     "a down", "a up", "eacute down", "eacute up", "Tab down", "Tab up", "U0416 down", "U0416 up",
                     "Return down", "Return up", "U1F600 down", "U1F600 up"}));
    EXPECT_EQ(recorder.current_map(), recorder.initial_map());
}

// More distinct characters than spare key codes: codes are lent again, and
// every character still arrives as itself.
TEST_F(X11InputTest, LongTextsReuseSpareKeyCodes) {
    X11Input port(xvfb_.display());
    InputState state(&port);
    KeyRecorder recorder(xvfb_.display());
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ÄÖÜ";
    ASSERT_TRUE(type_text(state, text));
    Texts expected;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
                             "r", "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7",
                             "8", "9", "Adiaeresis", "Odiaeresis", "Udiaeresis"}) {
        expected.push_back(std::string(name) + " down");
        expected.push_back(std::string(name) + " up");
    }
    EXPECT_EQ(recorder.stop(), expected);
    EXPECT_EQ(recorder.current_map(), recorder.initial_map());
}

// Xlib's default ends the process when a connection breaks; a lost server
// must only fail the operation.
TEST_F(X11InputTest, ALostServerFailsTheOperationOnly) {
    X11Input port(xvfb_.display());
    auto session = port.open_session();
    ASSERT_TRUE(session) << session.error();
    xvfb_.stop();
    const InputEvent click[] = {KeyEvent{NamedKey::Return, true}, KeyEvent{NamedKey::Return, false}};
    auto sent = (*session)->send(click);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "simulating input failed: (the connection to the X server was lost)");
    session->reset();
    InputState state(&port);
    EXPECT_FALSE(probe_input(state));
}

TEST(X11Input, WithoutADisplayInputIsUnavailable) {
    X11Input port(":4242");
    InputState state(&port);
    EXPECT_FALSE(probe_input(state));
    EXPECT_EQ(run_shortcut(state, "Ctrl+C").error(), "natv.inputInit|cannot open display \":4242\"");
    EXPECT_EQ(X11Input::connect_if_available(":4242"), nullptr);
}

}  // namespace
}  // namespace vl
