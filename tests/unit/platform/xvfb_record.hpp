// A private X server and a view of what it generates, for the X tests and
// the press benchmark: Xvfb on a display number it picks itself, with the
// RECORD extension, and a RECORD context over every client whose data is
// read on a thread of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, ...) would clash with headers included before.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

extern char** environ;

namespace vl {

// Xvfb on a display number it picks itself (-displayfd), ended with its owner.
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
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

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

    // ":N", or empty when the server did not start.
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

// A RECORD context over every client of `display`, for the ranges that
// `choose` fills in. start() hands each piece of data the server reports to
// the handler, on the reading thread, in the order the server saw it; stop()
// returns once everything reported so far was handled.
class RecordStream {
public:
    using Handler = std::function<void(const XRecordInterceptData&)>;

    RecordStream(const std::string& display, const std::function<void(XRecordRange&)>& choose)
        : control_(XOpenDisplay(display.c_str())), data_(XOpenDisplay(display.c_str())) {
        XRecordRange* range = XRecordAllocRange();
        choose(*range);
        XRecordClientSpec clients = XRecordAllClients;
        context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(control_, False);
    }
    ~RecordStream() {
        stop();
        XRecordFreeContext(control_, context_);
        XCloseDisplay(data_);
        XCloseDisplay(control_);
    }
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // The connection that controls the context, free for other requests.
    Display* control() const { return control_; }

    // Returns once the server has begun to report.
    void start(Handler handler) {
        handler_ = std::move(handler);
        reader_ = std::thread([this] { XRecordEnableContext(data_, context_, &RecordStream::on_data, reinterpret_cast<XPointer>(this)); });
        started_.get_future().wait();
    }

    void stop() {
        if (!reader_.joinable()) return;
        XRecordDisableContext(control_, context_);
        XSync(control_, False);
        reader_.join();
    }

private:
    static void on_data(XPointer self, XRecordInterceptData* data) {
        auto* stream = static_cast<RecordStream*>(static_cast<void*>(self));
        if (data->category == XRecordStartOfData) stream->started_.set_value();
        stream->handler_(*data);
        XRecordFreeData(data);
    }

    Display* control_;
    Display* data_;
    XRecordContext context_ = 0;
    Handler handler_;
    std::promise<void> started_;
    std::thread reader_;
};

}  // namespace vl
