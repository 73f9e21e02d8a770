// What the load benchmarks share: starting the companion (or a reference
// program) and waiting for it to be ready, pads on an Asio client of a few
// threads with time stamps taken at send and at receipt, the quantiles, and
// the interleaved runs of one figure printed with its reference and ratio.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

inline constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
inline constexpr int kChunks = 4;  // interleaved runs per figure and target

double ms_since(Clock::time_point from, Clock::time_point to);
double quantile(std::vector<double> values, double q);
void write_text(const fs::path& path, const std::string& text);
unsigned short free_port();

// A program started by the benchmark, killed with its owner (or with the
// benchmark, should that end first).
struct Process {
    pid_t pid = -1;
    int input = -1;       // its standard input, when piped
    double start_ms = 0;  // process start to its ready line
    std::string ready_line;
    std::thread drain;

    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process() { stop(); }

    void stop();
};

// Starts `argv` with `env` and reads its output until a line holding
// `ready`, then drains it; `piped_input` gives it a pipe as standard input.
Process spawn_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      std::string_view ready, bool piped_input = false);

struct Server : Process {
    unsigned short port = 0;
};

// A server whose ready line holds "listening "; `port` is the port it was
// told, or 0 to read it from that line.
Server spawn_server(const std::vector<std::string>& argv, const std::vector<std::string>& env, unsigned short port);

// This process's environment with the companion's folders under `home`
// (home, config, data, run), headless and with simulated ports, then
// `settings` ("NAME=value") in place of any variable of the same name.
std::vector<std::string> companion_env(const fs::path& home, const std::vector<std::string>& settings = {});

// Creates the folders that companion_env names.
void make_companion_folders(const fs::path& home);
fs::path companion_config_dir(const fs::path& home);

// The companion with its pad port on a free port of its own and no web server.
Server start_companion(const fs::path& program, const fs::path& home, const std::vector<std::string>& settings = {});

// CPU time (user and system) the process has used so far.
double cpu_ms(pid_t pid);

// ---- the pads --------------------------------------------------------------

using Ws = beast::websocket::stream<beast::tcp_stream>;

struct Pad {
    explicit Pad(const asio::any_io_executor& ex) : ws(ex) {}
    Ws ws;
    beast::flat_buffer buffer;
};
using PadPtr = std::shared_ptr<Pad>;

// 127.x.y.z addresses for pads, a few pads per address, below any per-address bound.
asio::ip::address local_address(int index);

// The next text frame, valid until the next read; empty once the connection ended.
asio::awaitable<std::optional<std::string_view>> next_text(Pad& pad);
asio::awaitable<bool> read_until(Pad& pad, std::string_view needle);
// Reads everything the pad receives until the connection ends.
asio::awaitable<void> drain(PadPtr pad);
asio::awaitable<bool> send(Pad& pad, const std::string& text);

// Runs `task` on the pad's own strand, where every read and write of its stream starts.
template <class T>
std::future<T> run_on_pad(const PadPtr& pad, asio::awaitable<T> task) {
    return asio::co_spawn(pad->ws.get_executor(), std::move(task), asio::use_future);
}

// Connects from `local` and waits for the layout; the time it took goes to
// `greeting_ms`, the "sync_layout" message itself to `greeting`.
asio::awaitable<PadPtr> open_pad(unsigned short port, asio::ip::address local, double* greeting_ms,
                                 std::string* greeting = nullptr);
// Closes and reads on until the server has closed too.
asio::awaitable<void> close_pad(PadPtr pad);

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Runs `task` on a strand of its own; the future holds its result.
    template <class T>
    std::future<T> run(asio::awaitable<T> task) {
        return asio::co_spawn(asio::make_strand(io_), std::move(task), asio::use_future);
    }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

// ---- the figures -------------------------------------------------------------

void print(const char* figure, double ours, double bare, const char* unit);
// The same with a second reference that does the companion's own work (the
// same bytes, the same save, the same input call), and the ratio to each.
void print(const char* figure, double ours, double bare, double fair, const char* unit);

struct Pair {
    std::vector<double> ours, bare;
};

// Runs `measure(target, samples)` over every target in interleaved chunks,
// the order turning by one each chunk, so that a machine busy with other work
// weighs on all alike; the samples of each target, in the targets' order.
template <class Target, class Measure>
std::vector<std::vector<double>> interleaved(const std::vector<Target*>& targets, const Measure& measure) {
    std::vector<std::vector<double>> samples(targets.size());
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            std::size_t at = (i + static_cast<std::size_t>(chunk)) % targets.size();
            measure(*targets[at], samples[at]);
        }
    }
    return samples;
}

template <class Target, class Measure>
Pair interleaved(Target& ours, Target& bare, const Measure& measure) {
    auto samples = interleaved(std::vector<Target*>{&ours, &bare}, measure);
    return {std::move(samples[0]), std::move(samples[1])};
}

}  // namespace bench
