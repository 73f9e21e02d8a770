// Press benchmark, run by `make bench`: from a pad's "press" of a stored
// Ctrl+Shift+K button to the last key release on a real X server, against a
// bare XTest client (bench_bare_xtest_client) sending the same six events,
// both timed the same way in the same run. The benchmark starts its own
// Xvfb; the X server's RECORD extension reports the key events it generates,
// and a sample ends when the third release of an operation is seen there.
// The companion checks every press against the saved layout, as it always
// does (the file unchanged: the layout it keeps). A second reference, the fair server (bench_fair_ws_server),
// takes the same press frame over WebSocket from a pad and calls XTest
// inline: what a press costs a server that checks nothing and hands nothing
// over. After a warm-up the three take short turns (see kTurns).
// Usage: bench_press_load <companion> <bare XTest client> <fair server>
#include <condition_variable>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "load_client.hpp"
// Last: it brings Xlib's macros.
#include "platform/xvfb_record.hpp"

using namespace bench;
using vl::RecordStream;

namespace {

constexpr int kWarmUp = 200;
constexpr int kPresses = 4000;
// Turns of kPresses / kTurns presses each, the order turning every time: the
// load of other work on the machine changes within a second, and weighs on
// the three alike only when they take turns this often.
constexpr int kTurns = 200;
constexpr auto kWaitLimit = std::chrono::seconds(10);
// Every port simulated but the input, which goes to the benchmark's X server.
constexpr const char* kSimulated = "VELMORA_SIM=volume,capture,media,sound,clipboard,processes,power,autostart,sysinfo";

const std::string kButton =
    R"({"id":"press_k","label":"Press K","backgroundColor":"#123456","actionType":"shortcut","shortcutValue":"Ctrl+Shift+K"})";

std::string press_layout() {
    return R"({"activeBoardId":"board_1","boards":[{"id":"board_1","name":"Board 1","buttons":[)" + kButton + "]}]}";
}

// Counts the key releases the X server generates, each with the time it was
// seen, and lets the benchmark wait for the n-th one.
class ReleaseWatch {
public:
    explicit ReleaseWatch(const std::string& display)
        : record_(display, [](XRecordRange& range) {
              range.device_events.first = KeyPress;
              range.device_events.last = KeyRelease;
          }) {
        record_.start([this](const XRecordInterceptData& data) { take(data, Clock::now()); });
    }
    ~ReleaseWatch() { record_.stop(); }

    long releases() {
        std::lock_guard guard(lock_);
        return releases_;
    }

    // When release number `count` was seen; a release more than that is an error.
    Clock::time_point wait_for(long count) {
        std::unique_lock guard(lock_);
        if (!changed_.wait_for(guard, kWaitLimit, [&] { return releases_ >= count; })) {
            throw std::runtime_error("the key releases of a press did not come within 10 s");
        }
        if (releases_ != count || presses_ != count) throw std::runtime_error("an operation sent other key events");
        return last_;
    }

private:
    void take(const XRecordInterceptData& data, Clock::time_point seen) {
        if (data.category != XRecordFromServer) return;
        int type = static_cast<const unsigned char*>(static_cast<const void*>(data.data))[0] & 0x7F;
        std::lock_guard guard(lock_);
        if (type == KeyPress) ++presses_;
        if (type != KeyRelease) return;
        ++releases_;
        last_ = seen;
        changed_.notify_all();
    }

    RecordStream record_;
    std::mutex lock_;
    std::condition_variable changed_;
    long presses_ = 0;
    long releases_ = 0;
    Clock::time_point last_;
};

// What asks for one operation of six key events; it answers the time just
// before its request was written, so that neither figure holds the hand-over
// to the pad's own thread.
struct Presser {
    std::function<Clock::time_point()> send;
};

double one_press(ReleaseWatch& watch, Presser& presser) {
    long last_release = watch.releases() + 3;
    auto sent = presser.send();
    return ms_since(sent, watch.wait_for(last_release));
}

asio::awaitable<Clock::time_point> send_press(PadPtr pad, std::string press) {
    auto sent = Clock::now();
    bool written = co_await send(*pad, press);
    if (!written) throw std::runtime_error("press not sent");
    co_return sent;
}

std::vector<double> presses(ReleaseWatch& watch, Presser& presser, int count) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) samples.push_back(one_press(watch, presser));
    return samples;
}

// A pad on `port` whose presses are `press`, its other messages drained.
Presser pad_presser(Client& client, unsigned short port, const std::string& press, std::string* greeting = nullptr) {
    PadPtr pad = client.run(open_pad(port, asio::ip::make_address("127.0.0.1"), nullptr, greeting)).get();
    run_on_pad(pad, drain(pad));
    return {[pad, press] { return run_on_pad(pad, send_press(pad, press)).get(); }};
}

void bench_press(const fs::path& companion, const fs::path& bare_client, const fs::path& fair_server,
                 const fs::path& home, const std::string& display) {
    ReleaseWatch watch(display);
    Server ours = start_companion(companion, home, {"DISPLAY=" + display, kSimulated});
    Process bare = spawn_process({bare_client.string(), display}, companion_env(home), "ready", true);
    Client client;
    const std::string press = R"({"type":"press","payload":)" + kButton + "}";
    std::string greeting;
    Presser pad_press = pad_presser(client, ours.port, press, &greeting);
    write_text(home / "fair-greeting.json", greeting);
    fs::create_directories(home / "fair-save");
    Server fair = spawn_server({fair_server.string(), "0", (home / "fair-greeting.json").string(),
                                (home / "fair-save").string()},
                               companion_env(home, {"DISPLAY=" + display}), 0);
    Presser fair_press = pad_presser(client, fair.port, press);
    Presser bare_press{[&] {
        auto sent = Clock::now();
        if (::write(bare.input, "k", 1) != 1) throw std::runtime_error("the XTest client is gone");
        return sent;
    }};
    for (Presser* presser : {&pad_press, &bare_press, &fair_press}) presses(watch, *presser, kWarmUp);
    const std::vector<Presser*> targets{&pad_press, &bare_press, &fair_press};
    std::vector<std::vector<double>> p(targets.size());
    for (int turn = 0; turn < kTurns; ++turn) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            std::size_t at = (i + static_cast<std::size_t>(turn)) % targets.size();
            auto got = presses(watch, *targets[at], kPresses / kTurns);
            p[at].insert(p[at].end(), got.begin(), got.end());
        }
    }
    for (double q : {0.5, 0.99}) {
        std::string figure = q == 0.5 ? "press -> last key release p50" : "press -> last key release p99";
        print(figure.c_str(), quantile(p[0], q), quantile(p[1], q), quantile(p[2], q), "ms");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <companion> <bare XTest client> <fair server>\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    vl::Xvfb xvfb;
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "bench_press_load: Xvfb with RECORD could not be started\n");
        return 1;
    }
    char home_template[] = "/tmp/velmora-bench-XXXXXX";
    if (!::mkdtemp(home_template)) return 1;
    fs::path home = home_template;
    make_companion_folders(home);
    write_text(companion_config_dir(home) / "layout.json", press_layout());
    std::printf("%d presses of Ctrl+Shift+K each after %d of warm-up, on Xvfb %s\n", kPresses, kWarmUp,
                xvfb.display().c_str());
    int status = 0;
    try {
        bench_press(fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[3]), home, xvfb.display());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_press_load: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(home);
    return status;
}
