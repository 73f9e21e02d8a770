// Load client of the link benchmarks, run by `make bench`: the same loads
// against the companion and against the bare Beast server beside it
// (bench_bare_ws_server), both started here and measured in the same run,
// the runs of one figure interleaved so that a machine busy with other work
// weighs on both alike. Every figure is printed with the reference and the
// companion's ratio to it; nothing is judged.
//   - start: from the process start to its "listening" line;
//   - greeting: connect → "sync_layout" received, one pad at a time, and the
//     server CPU it took;
//   - ping → pong on one connection;
//   - fan-out of a layout save to 200 pads: from the "set_accent" sent to the
//     last pad's receipt, and messages/s of 100 saves back to back;
//   - connect bursts of 10, 100, 500 and 1000 pads: the server CPU per pad
//     (connect, greeting and close) and the greeting p50.
// The greeting and the fan-out are also measured against the fair server
// (bench_fair_ws_server), which sends the companion's own "sync_layout" bytes
// in one frame and saves each change durably, as the companion must.
// Usage: bench_link_load <companion> <bare server> <fair server> [figure ...]
// where a figure is start, greeting, ping, fan-out or bursts (all without any).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "load_client.hpp"

using namespace bench;

namespace {

constexpr int kStarts = 20;
constexpr int kGreetings = 2000;
constexpr int kPings = 4000;
constexpr int kWarmUp = 200;
constexpr int kFanPads = 200;
constexpr int kFanRounds = 200;
constexpr int kFanBurst = 100;
constexpr int kHandshakesInFlight = 400;
constexpr auto kWaitLimit = std::chrono::seconds(20);

// ---- the servers -----------------------------------------------------------

// A layout of about 4.6 kB, the size of a typical board, with an accent to change.
std::string sample_layout() {
    std::string buttons;
    for (int i = 0; buttons.size() < 4500; ++i) {
        if (!buttons.empty()) buttons += ',';
        buttons += R"({"id":"btn_)" + std::to_string(i) + R"(","label":"Button )" + std::to_string(i) +
                   R"(","actionType":"shortcut","shortcutValue":"Ctrl+Shift+K","color":"#1a2b3c","icon":"mdi:play"})";
    }
    return R"({"activeBoardId":"board_1","boards":[{"id":"board_1","name":"Board 1","accentColor":"#000000","buttons":[)" +
           buttons + "]}]}";
}

struct Targets {
    fs::path companion;
    fs::path bare;
    fs::path fair;
    fs::path home;  // the companion's folders
    fs::path layout_file;
};

Server start_companion(const Targets& t) { return bench::start_companion(t.companion, t.home); }

Server start_bare(const Targets& t) {
    return spawn_server({t.bare.string(), "0", t.layout_file.string()}, companion_env(t.home), 0);
}

// The fair server, given the "sync_layout" message the companion greets with.
Server start_fair(const Targets& t, Client& client, const Server& ours) {
    std::string greeting;
    auto pad = client.run(open_pad(ours.port, asio::ip::make_address("127.0.0.1"), nullptr, &greeting)).get();
    client.run(close_pad(pad)).get();
    fs::path message = t.home / "fair-greeting.json", folder = t.home / "fair-save";
    write_text(message, greeting);
    fs::create_directories(folder);
    std::printf("companion's sync_layout %zu bytes\n", greeting.size());
    return spawn_server({t.fair.string(), "0", message.string(), folder.string()}, companion_env(t.home), 0);
}

// ---- the figures -------------------------------------------------------------

asio::awaitable<std::vector<double>> greet_one_at_a_time(unsigned short port, int count) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        double greeting = 0;
        auto pad = co_await open_pad(port, asio::ip::make_address("127.0.0.1"), &greeting);
        samples.push_back(greeting);
        co_await close_pad(pad);
    }
    co_return samples;
}

asio::awaitable<std::vector<double>> ping_pong(PadPtr pad, int count) {
    static const std::string ping = R"({"type":"ping"})";
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        auto sent = Clock::now();
        if (!co_await send(*pad, ping)) throw std::runtime_error("ping not sent");
        if (!co_await read_until(*pad, R"("type":"pong")")) throw std::runtime_error("no pong");
        samples.push_back(ms_since(sent, Clock::now()));
    }
    co_return samples;
}

// What the fan-out pads of one target have received: per round, when each pad got it.
struct FanState {
    explicit FanState(int rounds) : arrivals(static_cast<std::size_t>(rounds)), counts(static_cast<std::size_t>(rounds)) {
        for (auto& a : arrivals) a.assign(kFanPads, Clock::time_point{});
    }
    std::vector<std::vector<Clock::time_point>> arrivals;
    std::vector<std::atomic<int>> counts;
    std::atomic<long> messages{0};
    std::mutex lock;
    std::condition_variable changed;

    void arrived(int round, int pad) {
        if (round < 0 || round >= static_cast<int>(arrivals.size())) return;
        auto& slot = arrivals[static_cast<std::size_t>(round)][static_cast<std::size_t>(pad)];
        if (slot != Clock::time_point{}) return;
        slot = Clock::now();
        messages.fetch_add(1);
        if (counts[static_cast<std::size_t>(round)].fetch_add(1) + 1 == kFanPads) {
            std::lock_guard guard(lock);
            changed.notify_all();
        }
    }
    bool wait_all(int round) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kWaitLimit,
                                [&] { return counts[static_cast<std::size_t>(round)].load() >= kFanPads; });
    }
};

std::string accent_message(int round) {
    char color[8];
    std::snprintf(color, sizeof color, "#%06x", round);
    return std::string(R"({"type":"set_accent","payload":{"color":")") + color + "\"}}";
}

// Reads everything fan-out pad `index` receives.
asio::awaitable<void> watch(PadPtr pad, int index, FanState* state) {
    static constexpr std::string_view key = R"("accentColor":"#)";
    for (;;) {
        auto text = co_await next_text(*pad);
        if (!text) break;
        auto at = text->find(key);
        if (at == std::string_view::npos || at + key.size() + 6 > text->size()) continue;
        int round = std::stoi(std::string(text->substr(at + key.size(), 6)), nullptr, 16);
        state->arrived(round, index);
    }
}

asio::awaitable<Clock::time_point> send_saves(PadPtr pad, int first, int count) {
    auto sent = Clock::now();
    for (int r = first; r < first + count; ++r) {
        if (!co_await send(*pad, accent_message(r))) throw std::runtime_error("save not sent");
    }
    co_return sent;
}

struct FanTarget {
    FanTarget(Client& client, unsigned short port, int rounds) : state(rounds) {
        for (int i = 0; i <= kFanPads; ++i) {
            pads.push_back(client.run(open_pad(port, local_address(i), nullptr)).get());
            if (i < kFanPads) run_on_pad(pads.back(), watch(pads.back(), i, &state));
            else run_on_pad(pads.back(), drain(pads.back()));
        }
    }
    FanState state;
    std::vector<PadPtr> pads;  // the last one sends the saves
    int next_round = 1;        // round 0 is the stored colour
    std::vector<double> all_received;

    void one_round() {
        int round = next_round++;
        auto sent = run_on_pad(pads.back(), send_saves(pads.back(), round, 1)).get();
        if (!state.wait_all(round)) throw std::runtime_error("a save did not reach every pad");
        auto& got = state.arrivals[static_cast<std::size_t>(round)];
        all_received.push_back(ms_since(sent, *std::max_element(got.begin(), got.end())));
    }

    double sustained() {
        int first = next_round;
        next_round += kFanBurst;
        long before = state.messages.load();
        auto sent = run_on_pad(pads.back(), send_saves(pads.back(), first, kFanBurst)).get();
        int last = first + kFanBurst - 1;
        if (!state.wait_all(last)) throw std::runtime_error("the last save did not reach every pad");
        auto& got = state.arrivals[static_cast<std::size_t>(last)];
        double seconds = ms_since(sent, *std::max_element(got.begin(), got.end())) / 1000.0;
        return static_cast<double>(state.messages.load() - before) / seconds;
    }
};

// One burst of `count` pads connecting at once, then leaving; the server CPU per pad.
double connect_burst(Client& client, const Server& server, int count, std::vector<double>& greetings) {
    double cpu_before = cpu_ms(server.pid);
    std::vector<double> times(static_cast<std::size_t>(count));
    std::vector<std::future<PadPtr>> opening;
    for (int i = 0; i < count; ++i) {
        // Beyond this many handshakes at once the companion sheds the oldest waiting ones, by design.
        if (i >= kHandshakesInFlight) opening[static_cast<std::size_t>(i - kHandshakesInFlight)].wait();
        opening.push_back(client.run(open_pad(server.port, local_address(i), &times[static_cast<std::size_t>(i)])));
    }
    std::vector<std::future<void>> closing;
    for (auto& f : opening) closing.push_back(client.run(close_pad(f.get())));
    for (auto& f : closing) f.get();
    greetings.insert(greetings.end(), times.begin(), times.end());
    return (cpu_ms(server.pid) - cpu_before) / count;
}

void bench_start(const Targets& t) {
    std::vector<double> ours, bare;
    for (int i = 0; i < kStarts; ++i) {
        ours.push_back(start_companion(t).start_ms);
        bare.push_back(start_bare(t).start_ms);
    }
    print("start -> listening p50", quantile(ours, 0.5), quantile(bare, 0.5), "ms");
}

// The three servers in the order their figures are printed: companion, bare, fair.
struct Servers {
    Server& ours;
    Server& bare;
    Server& fair;
    std::vector<Server*> all() const { return {&ours, &bare, &fair}; }
    std::size_t index(const Server& s) const { return &s == &ours ? 0 : &s == &bare ? 1 : 2; }
};

void print_three(const char* figure, const std::vector<std::vector<double>>& samples, double q, const char* unit) {
    print(figure, quantile(samples[0], q), quantile(samples[1], q), quantile(samples[2], q), unit);
}

void bench_greeting(Client& client, const Servers& servers) {
    for (Server* s : servers.all()) client.run(greet_one_at_a_time(s->port, kWarmUp)).get();
    std::vector<std::vector<double>> cpu(3);
    auto p = interleaved(servers.all(), [&](Server& s, std::vector<double>& out) {
        double before = cpu_ms(s.pid);
        auto got = client.run(greet_one_at_a_time(s.port, kGreetings / kChunks)).get();
        cpu[servers.index(s)].push_back((cpu_ms(s.pid) - before) / static_cast<double>(got.size()));
        out.insert(out.end(), got.begin(), got.end());
    });
    print_three("greeting p50 (one pad at a time)", p, 0.5, "ms");
    print_three("greeting p99", p, 0.99, "ms");
    print_three("server CPU per greeting", cpu, 0.5, "ms");
}

void bench_ping(Client& client, Server& ours, Server& bare) {
    PadPtr pad_ours = client.run(open_pad(ours.port, asio::ip::make_address("127.0.0.1"), nullptr)).get();
    PadPtr pad_bare = client.run(open_pad(bare.port, asio::ip::make_address("127.0.0.1"), nullptr)).get();
    auto pad_of = [&](Server& s) { return &s == &ours ? pad_ours : pad_bare; };
    for (Server* s : {&ours, &bare}) client.run(ping_pong(pad_of(*s), kWarmUp)).get();
    auto p = interleaved(ours, bare, [&](Server& s, std::vector<double>& out) {
        auto got = client.run(ping_pong(pad_of(s), kPings / kChunks)).get();
        out.insert(out.end(), got.begin(), got.end());
    });
    print("ping -> pong p50", quantile(p.ours, 0.5), quantile(p.bare, 0.5), "ms");
    print("ping -> pong p99", quantile(p.ours, 0.99), quantile(p.bare, 0.99), "ms");
    for (Server* s : {&ours, &bare}) client.run(close_pad(pad_of(*s))).get();
}

void bench_fan_out(Client& client, const Servers& servers) {
    int rounds = 1 + kWarmUp / 10 + kFanRounds + 2 * kFanBurst + 1;
    FanTarget fan_ours(client, servers.ours.port, rounds), fan_bare(client, servers.bare.port, rounds),
        fan_fair(client, servers.fair.port, rounds);
    const std::vector<FanTarget*> fans{&fan_ours, &fan_bare, &fan_fair};
    for (int i = 0; i < kWarmUp / 10; ++i) {
        for (auto* fan : fans) fan->one_round();
    }
    for (auto* fan : fans) fan->all_received.clear();
    for (int i = 0; i < kFanRounds; ++i) {
        for (auto* fan : fans) fan->one_round();
    }
    std::vector<std::vector<double>> received{fan_ours.all_received, fan_bare.all_received, fan_fair.all_received};
    print_three("fan-out to 200 pads, all received p50", received, 0.5, "ms");
    print_three("fan-out to 200 pads, all received p99", received, 0.99, "ms");
    std::vector<double> rates;
    for (auto* fan : fans) rates.push_back((fan->sustained() + fan->sustained()) / 2 / 1000);
    print("fan-out sustained, 100 saves back to back", rates[0], rates[1], rates[2], "kmsg/s");
    for (auto* fan : fans) {
        std::vector<std::future<void>> closing;
        for (auto& pad : fan->pads) closing.push_back(run_on_pad(pad, close_pad(pad)));
        for (auto& f : closing) f.get();
    }
}

void bench_bursts(Client& client, Server& ours, Server& bare) {
    for (int size : {10, 100, 500, 1000}) {
        int bursts = std::max(2, 2000 / size);
        std::vector<double> greet_ours, greet_bare, cpu_ours, cpu_bare;
        connect_burst(client, ours, size, greet_ours);  // warm-up
        connect_burst(client, bare, size, greet_bare);
        greet_ours.clear();
        greet_bare.clear();
        for (int b = 0; b < bursts; ++b) {
            cpu_ours.push_back(connect_burst(client, ours, size, greet_ours));
            cpu_bare.push_back(connect_burst(client, bare, size, greet_bare));
        }
        auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v) sum += x;
            return sum / static_cast<double>(v.size());
        };
        std::string label = "burst of " + std::to_string(size) + ": server CPU per pad";
        print(label.c_str(), mean(cpu_ours), mean(cpu_bare), "ms");
        label = "burst of " + std::to_string(size) + ": greeting p50";
        print(label.c_str(), quantile(greet_ours, 0.5), quantile(greet_bare, 0.5), "ms");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <companion> <bare server> <fair server> [start|greeting|ping|fan-out|bursts ...]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::string> chosen(argv + 4, argv + argc);
    auto wanted = [&chosen](std::string_view figure) {
        return chosen.empty() || std::ranges::find(chosen, figure) != chosen.end();
    };
    std::signal(SIGPIPE, SIG_IGN);
    char home_template[] = "/tmp/velmora-bench-XXXXXX";
    if (!::mkdtemp(home_template)) return 1;
    Targets t{fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[3]), home_template,
              fs::path(home_template) / "layout.json"};
    make_companion_folders(t.home);
    std::string layout = sample_layout();
    write_text(t.layout_file, layout);
    write_text(companion_config_dir(t.home) / "layout.json", layout);
    std::printf("layout %zu bytes; %d greetings, %d pings, %d fan-out rounds after a warm-up\n", layout.size(),
                kGreetings, kPings, kFanRounds);
    int status = 0;
    try {
        if (wanted("start")) bench_start(t);
        Server ours = start_companion(t);
        Server bare = start_bare(t);
        Client client;
        Server fair = start_fair(t, client, ours);
        Servers servers{ours, bare, fair};
        if (wanted("greeting")) bench_greeting(client, servers);
        if (wanted("ping")) bench_ping(client, ours, bare);
        if (wanted("fan-out")) bench_fan_out(client, servers);
        if (wanted("bursts")) bench_bursts(client, ours, bare);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_link_load: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(t.home);
    return status;
}
