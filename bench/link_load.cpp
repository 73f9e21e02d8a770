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
// Usage: bench_link_load <companion> <bare server> [figure ...]
// where a figure is start, greeting, ping, fan-out or bursts (all without any).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

extern char** environ;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr unsigned kClientThreads = 4;
constexpr int kStarts = 20;
constexpr int kGreetings = 2000;
constexpr int kPings = 4000;
constexpr int kWarmUp = 200;
constexpr int kChunks = 4;  // interleaved runs per figure and target
constexpr int kFanPads = 200;
constexpr int kFanRounds = 200;
constexpr int kFanBurst = 100;
constexpr int kHandshakesInFlight = 400;
constexpr int kPerAddress = 20;  // pads per loopback address, below any per-address bound
constexpr auto kWaitLimit = std::chrono::seconds(20);

double ms_since(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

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

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

unsigned short free_port() {
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::address_v4::any(), 0));
    return probe.local_endpoint().port();
}

struct Server {
    pid_t pid = -1;
    unsigned short port = 0;
    double start_ms = 0;  // process start to its "listening" line
    std::thread drain;

    Server() = default;
    Server(Server&&) = default;
    Server& operator=(Server&&) = default;
    ~Server() { stop(); }

    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (drain.joinable()) drain.join();
    }
};

// Starts `argv` with `env`, its output read until a line holding "listening",
// then drained. `port` is the port it was told, or 0 to read it from the line.
Server spawn_server(const std::vector<std::string>& argv, const std::vector<std::string>& env, unsigned short port) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Server server;
    server.pid = pid;
    std::string seen;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error(argv[0] + " ended before listening:\n" + seen);
        seen.append(chunk, static_cast<std::size_t>(n));
        auto at = seen.find("listening ");
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            server.start_ms = ms_since(started, Clock::now());
            if (port == 0) port = static_cast<unsigned short>(std::atoi(seen.c_str() + at + 10));
            break;
        }
    }
    server.port = port;
    server.drain = std::thread([fd = out[0]] {
        char sink[4096];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        ::close(fd);
    });
    return server;
}

struct Targets {
    fs::path companion;
    fs::path bare;
    fs::path home;  // the companion's folders
    fs::path layout_file;
};

std::vector<std::string> companion_env(const fs::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        if (entry.starts_with("VELMORA_") || entry.starts_with("XDG_") || entry.starts_with("HOME=")) continue;
        env.push_back(entry);
    }
    for (std::string extra : {"HOME=" + (home / "home").string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                              "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                              std::string("VELMORA_DASHBOARD_PORT=0"), std::string("VELMORA_SIM=all"),
                              std::string("VELMORA_SHELL=headless")}) {
        env.push_back(extra);
    }
    return env;
}

Server start_companion(const Targets& t) {
    unsigned short port = free_port();
    write_text(t.home / "config/com.orvane.velmora.app/server.json",
               R"({"wsPort":)" + std::to_string(port) + R"(,"webEnabled":false,"webPort":8090})");
    return spawn_server({t.companion.string()}, companion_env(t.home), port);
}

Server start_bare(const Targets& t) {
    return spawn_server({t.bare.string(), "0", t.layout_file.string()}, companion_env(t.home), 0);
}

double cpu_ms(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stoull(field);
    }
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// ---- the pads --------------------------------------------------------------

using Ws = beast::websocket::stream<beast::tcp_stream>;

struct Pad {
    explicit Pad(const asio::any_io_executor& ex) : ws(ex) {}
    Ws ws;
    beast::flat_buffer buffer;
};
using PadPtr = std::shared_ptr<Pad>;

asio::ip::address local_address(int index) {
    int group = index / kPerAddress;
    return asio::ip::make_address_v4(
        (127u << 24) | static_cast<unsigned>((2 + group / 250) << 8) | static_cast<unsigned>(1 + group % 250));
}

// The next text frame, valid until the next read; empty once the connection ended.
asio::awaitable<std::optional<std::string_view>> next_text(Pad& pad) {
    pad.buffer.consume(pad.buffer.size());
    auto [ec, size] = co_await pad.ws.async_read(pad.buffer, use_tuple);
    if (ec) co_return std::nullopt;
    auto bytes = pad.buffer.data();
    co_return std::string_view(static_cast<const char*>(bytes.data()), bytes.size());
}

asio::awaitable<bool> read_until(Pad& pad, std::string_view needle) {
    for (;;) {
        auto text = co_await next_text(pad);
        if (!text) co_return false;
        if (text->find(needle) != std::string_view::npos) co_return true;
    }
}

asio::awaitable<bool> send(Pad& pad, const std::string& text) {
    pad.ws.text(true);
    auto [ec, size] = co_await pad.ws.async_write(asio::buffer(text), use_tuple);
    co_return !ec;
}

constexpr std::string_view kSyncLayout = R"("type":"sync_layout")";

// Connects from `local` and waits for the layout; the time it took goes to `greeting_ms`.
asio::awaitable<PadPtr> open_pad(unsigned short port, asio::ip::address local, double* greeting_ms) {
    auto started = Clock::now();
    auto pad = std::make_shared<Pad>(co_await asio::this_coro::executor);
    auto& socket = beast::get_lowest_layer(pad->ws).socket();
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(local, 0));
    auto [connected] = co_await socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                                     use_tuple);
    if (connected) throw std::runtime_error("connect: " + connected.message());
    std::string host = "127.0.0.1:" + std::to_string(port);
    auto [shaken] = co_await pad->ws.async_handshake(host, "/", use_tuple);
    if (shaken) throw std::runtime_error("handshake: " + shaken.message());
    if (!co_await read_until(*pad, kSyncLayout)) throw std::runtime_error("no greeting");
    if (greeting_ms) *greeting_ms = ms_since(started, Clock::now());
    co_return pad;
}

// Closes and reads on until the server has closed too.
asio::awaitable<void> close_pad(PadPtr pad) {
    auto [ec] = co_await pad->ws.async_close(beast::websocket::close_code::normal, use_tuple);
    for (bool open = !ec; open;) {
        auto text = co_await next_text(*pad);
        open = text.has_value();
    }
}

class Client {
public:
    Client() : work_(asio::make_work_guard(io_)) {
        for (unsigned i = 0; i < kClientThreads; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    ~Client() {
        work_.reset();
        io_.stop();
        for (auto& t : threads_) t.join();
    }

    // Runs `task` on a strand of its own; the future holds its result.
    template <class T>
    std::future<T> run(asio::awaitable<T> task) {
        return asio::co_spawn(asio::make_strand(io_), std::move(task), asio::use_future);
    }
    asio::any_io_executor strand() { return asio::make_strand(io_); }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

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

// Reads everything a fan-out pad receives; `index` < 0 for the pad that sends the saves.
asio::awaitable<void> watch(PadPtr pad, int index, FanState* state) {
    static constexpr std::string_view key = R"("accentColor":"#)";
    for (;;) {
        auto text = co_await next_text(*pad);
        if (!text) break;
        if (index < 0) continue;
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
            client.run(watch(pads.back(), i < kFanPads ? i : -1, &state));
        }
    }
    FanState state;
    std::vector<PadPtr> pads;  // the last one sends the saves
    int next_round = 1;        // round 0 is the stored colour
    std::vector<double> all_received;

    void one_round(Client& client) {
        int round = next_round++;
        auto sent = client.run(send_saves(pads.back(), round, 1)).get();
        if (!state.wait_all(round)) throw std::runtime_error("a save did not reach every pad");
        auto& got = state.arrivals[static_cast<std::size_t>(round)];
        all_received.push_back(ms_since(sent, *std::max_element(got.begin(), got.end())));
    }

    double sustained(Client& client) {
        int first = next_round;
        next_round += kFanBurst;
        long before = state.messages.load();
        auto sent = client.run(send_saves(pads.back(), first, kFanBurst)).get();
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

void print(const char* figure, double ours, double bare, const char* unit) {
    std::printf("%-46s companion %10.3f %-5s bare %10.3f %-5s x%.2f\n", figure, ours, unit, bare, unit, ours / bare);
    std::fflush(stdout);
}

// Runs `measure(server, samples)` in interleaved chunks, the companion first in odd chunks.
struct Pair {
    std::vector<double> ours, bare;
};
Pair interleaved(Server& ours, Server& bare, const std::function<void(Server&, std::vector<double>&)>& measure) {
    Pair p;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        if (chunk % 2 == 0) {
            measure(ours, p.ours);
            measure(bare, p.bare);
        } else {
            measure(bare, p.bare);
            measure(ours, p.ours);
        }
    }
    return p;
}

void bench_start(const Targets& t) {
    std::vector<double> ours, bare;
    for (int i = 0; i < kStarts; ++i) {
        ours.push_back(start_companion(t).start_ms);
        bare.push_back(start_bare(t).start_ms);
    }
    print("start -> listening p50", quantile(ours, 0.5), quantile(bare, 0.5), "ms");
}

void bench_greeting(Client& client, Server& ours, Server& bare) {
    for (Server* s : {&ours, &bare}) client.run(greet_one_at_a_time(s->port, kWarmUp)).get();
    std::vector<double> cpu_ours, cpu_bare;
    auto p = interleaved(ours, bare, [&](Server& s, std::vector<double>& out) {
        double before = cpu_ms(s.pid);
        auto got = client.run(greet_one_at_a_time(s.port, kGreetings / kChunks)).get();
        (&s == &ours ? cpu_ours : cpu_bare).push_back((cpu_ms(s.pid) - before) / static_cast<double>(got.size()));
        out.insert(out.end(), got.begin(), got.end());
    });
    print("greeting p50 (one pad at a time)", quantile(p.ours, 0.5), quantile(p.bare, 0.5), "ms");
    print("greeting p99", quantile(p.ours, 0.99), quantile(p.bare, 0.99), "ms");
    print("server CPU per greeting", quantile(cpu_ours, 0.5), quantile(cpu_bare, 0.5), "ms");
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

void bench_fan_out(Client& client, Server& ours, Server& bare) {
    int rounds = 1 + kWarmUp / 10 + kFanRounds + 2 * kFanBurst + 1;
    FanTarget fan_ours(client, ours.port, rounds), fan_bare(client, bare.port, rounds);
    for (int i = 0; i < kWarmUp / 10; ++i) {
        fan_ours.one_round(client);
        fan_bare.one_round(client);
    }
    fan_ours.all_received.clear();
    fan_bare.all_received.clear();
    for (int i = 0; i < kFanRounds; ++i) {
        fan_ours.one_round(client);
        fan_bare.one_round(client);
    }
    print("fan-out to 200 pads, all received p50", quantile(fan_ours.all_received, 0.5),
          quantile(fan_bare.all_received, 0.5), "ms");
    print("fan-out to 200 pads, all received p99", quantile(fan_ours.all_received, 0.99),
          quantile(fan_bare.all_received, 0.99), "ms");
    double rate_ours = fan_ours.sustained(client), rate_bare = fan_bare.sustained(client);
    rate_bare = (rate_bare + fan_bare.sustained(client)) / 2;
    rate_ours = (rate_ours + fan_ours.sustained(client)) / 2;
    print("fan-out sustained, 100 saves back to back", rate_ours / 1000, rate_bare / 1000, "kmsg/s");
    for (auto* fan : {&fan_ours, &fan_bare}) {
        std::vector<std::future<void>> closing;
        for (auto& pad : fan->pads) closing.push_back(client.run(close_pad(pad)));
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <companion> <bare server> [start|greeting|ping|fan-out|bursts ...]\n", argv[0]);
        return 2;
    }
    std::vector<std::string> chosen(argv + 3, argv + argc);
    auto wanted = [&chosen](std::string_view figure) {
        return chosen.empty() || std::ranges::find(chosen, figure) != chosen.end();
    };
    std::signal(SIGPIPE, SIG_IGN);
    char home_template[] = "/tmp/velmora-bench-XXXXXX";
    if (!::mkdtemp(home_template)) return 1;
    Targets t{fs::absolute(argv[1]), fs::absolute(argv[2]), home_template, fs::path(home_template) / "layout.json"};
    for (const char* dir : {"home", "data"}) fs::create_directories(t.home / dir);
    fs::create_directories(t.home / "run");
    fs::permissions(t.home / "run", fs::perms::owner_all);
    std::string layout = sample_layout();
    write_text(t.layout_file, layout);
    write_text(t.home / "config/com.orvane.velmora.app/layout.json", layout);
    std::printf("layout %zu bytes; %d greetings, %d pings, %d fan-out rounds after a warm-up\n", layout.size(),
                kGreetings, kPings, kFanRounds);
    int status = 0;
    try {
        if (wanted("start")) bench_start(t);
        Server ours = start_companion(t);
        Server bare = start_bare(t);
        Client client;
        if (wanted("greeting")) bench_greeting(client, ours, bare);
        if (wanted("ping")) bench_ping(client, ours, bare);
        if (wanted("fan-out")) bench_fan_out(client, ours, bare);
        if (wanted("bursts")) bench_bursts(client, ours, bare);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_link_load: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(t.home);
    return status;
}
