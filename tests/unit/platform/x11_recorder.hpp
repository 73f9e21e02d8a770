// An X server for a test: Xvfb on a display number it picks itself, with the
// RECORD extension reporting the key events the server generated and the
// keyboard-map changes made around them, in the order the server saw them.
#pragma once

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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ci_env.hpp"

// Last: Xlib's macros (None, Bool, ...) would clash with headers included before.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

extern char** environ;

namespace vl {

// Xvfb on a display number it picks itself (-displayfd), ended with the test.
class Xvfb {
public:
    Xvfb() { display_ = spawn(""); }
    ~Xvfb() { stop(); }

    // A server that can be restarted on its own display: servers that pick
    // a free number take the lowest, so this one takes a high number, and
    // a parallel test's server never steals it while it is down.
    struct Restartable {};
    explicit Xvfb(Restartable) {
        const int first = 1000 + static_cast<int>(getpid() % 20000);
        for (int n = first; n < first + 50 && display_.empty(); ++n) display_ = spawn(":" + std::to_string(n));
    }

    // Starts the server again on the same display, as after a crash.
    void restart() {
        stop();
        std::string wanted = display_;
        display_ = spawn(wanted) == wanted ? wanted : "";
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    const std::string& display() const { return display_; }

private:
    // On `display` (":N"), or on a free display the server picks when it is
    // empty; either way the server writes the number once it listens.
    std::string spawn(const std::string& display) {
        int fds[2];
        if (pipe(fds) != 0) return "";
        std::string fd_text = std::to_string(fds[1]);
        std::vector<const char*> argv{"Xvfb"};
        if (!display.empty()) argv.push_back(display.c_str());
        for (const char* arg : {"-displayfd", fd_text.c_str(), "-nolisten", "tcp", "+extension", "RECORD", "-screen", "0",
                                "320x240x24"}) {
            argv.push_back(arg);
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) pid_ = -1;
        std::string listening = pid_ > 0 ? read_display(fds[0]) : "";
        close(fds[0]);
        return listening;
    }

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
    using Texts = std::vector<std::string>;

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

// A test that needs the X server: under CI it fails when Xvfb cannot start,
// elsewhere it is skipped.
class WithXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.display().empty()) return;
        if (running_in_ci()) FAIL() << "Xvfb could not be started";
        GTEST_SKIP() << "Xvfb could not be started";
    }

    Xvfb xvfb_;
};

}  // namespace vl
