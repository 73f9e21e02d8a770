#include "load_client.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/this_coro.hpp>

extern char** environ;

namespace bench {
namespace {

constexpr unsigned kClientThreads = 4;
constexpr int kPerAddress = 20;

}  // namespace

double ms_since(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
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

// ---- processes ---------------------------------------------------------------

Process::Process(Process&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      input(std::exchange(other.input, -1)),
      start_ms(other.start_ms),
      ready_line(std::move(other.ready_line)),
      drain(std::move(other.drain)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        stop();
        pid = std::exchange(other.pid, -1);
        input = std::exchange(other.input, -1);
        start_ms = other.start_ms;
        ready_line = std::move(other.ready_line);
        drain = std::move(other.drain);
    }
    return *this;
}

void Process::stop() {
    if (input >= 0) ::close(std::exchange(input, -1));
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    if (drain.joinable()) drain.join();
}

Process spawn_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      std::string_view ready, bool piped_input) {
    int out[2];
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (piped_input && ::pipe2(in, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe failed");
    }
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
        if (piped_input) ::dup2(in[0], 0);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Process process;
    process.pid = pid;
    if (piped_input) {
        ::close(in[0]);
        process.input = in[1];
    }
    std::string seen;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error(argv[0] + " ended before it was ready:\n" + seen);
        seen.append(chunk, static_cast<std::size_t>(n));
        auto at = seen.find(ready);
        auto end = at == std::string::npos ? at : seen.find('\n', at);
        if (end != std::string::npos) {
            process.start_ms = ms_since(started, Clock::now());
            process.ready_line = seen.substr(at, end - at);
            break;
        }
    }
    process.drain = std::thread([fd = out[0]] {
        char sink[4096];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        ::close(fd);
    });
    return process;
}

Server spawn_server(const std::vector<std::string>& argv, const std::vector<std::string>& env, unsigned short port) {
    constexpr std::string_view ready = "listening ";
    Server server;
    static_cast<Process&>(server) = spawn_process(argv, env, ready);
    if (port == 0) port = static_cast<unsigned short>(std::atoi(server.ready_line.c_str() + ready.size()));
    server.port = port;
    return server;
}

std::vector<std::string> companion_env(const fs::path& home, const std::vector<std::string>& settings) {
    std::vector<std::string> chosen = {"HOME=" + (home / "home").string(),
                                       "XDG_CONFIG_HOME=" + (home / "config").string(),
                                       "XDG_DATA_HOME=" + (home / "data").string(),
                                       "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                       "VELMORA_DASHBOARD_PORT=0",
                                       "VELMORA_SIM=all",
                                       "VELMORA_SHELL=headless"};
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (const auto& setting : settings) {
        auto same = std::find_if(chosen.begin(), chosen.end(),
                                 [&](const std::string& entry) { return name_of(entry) == name_of(setting); });
        if (same != chosen.end()) *same = setting;
        else chosen.push_back(setting);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        if (entry.starts_with("VELMORA_") || entry.starts_with("XDG_") || entry.starts_with("HOME=")) continue;
        bool replaced = std::any_of(chosen.begin(), chosen.end(),
                                    [&](const std::string& setting) { return name_of(setting) == name_of(entry); });
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), chosen.begin(), chosen.end());
    return env;
}

void make_companion_folders(const fs::path& home) {
    for (const char* dir : {"home", "data", "config"}) fs::create_directories(home / dir);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
}

fs::path companion_config_dir(const fs::path& home) { return home / "config/com.orvane.velmora.app"; }

Server start_companion(const fs::path& program, const fs::path& home, const std::vector<std::string>& settings) {
    unsigned short port = free_port();
    write_text(companion_config_dir(home) / "server.json",
               R"({"wsPort":)" + std::to_string(port) + R"(,"webEnabled":false,"webPort":8090})");
    return spawn_server({program.string()}, companion_env(home, settings), port);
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

asio::ip::address local_address(int index) {
    int group = index / kPerAddress;
    return asio::ip::make_address_v4(
        (127u << 24) | static_cast<unsigned>((2 + group / 250) << 8) | static_cast<unsigned>(1 + group % 250));
}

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

asio::awaitable<void> drain(PadPtr pad) {
    // A named result: g++ 12 miscompiles a co_await in a loop's condition.
    for (bool open = true; open;) {
        auto text = co_await next_text(*pad);
        open = text.has_value();
    }
}

asio::awaitable<bool> send(Pad& pad, const std::string& text) {
    pad.ws.text(true);
    auto [ec, size] = co_await pad.ws.async_write(asio::buffer(text), use_tuple);
    co_return !ec;
}

asio::awaitable<PadPtr> open_pad(unsigned short port, asio::ip::address local, double* greeting_ms,
                                 std::string* greeting) {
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
    for (;;) {
        auto text = co_await next_text(*pad);
        if (!text) throw std::runtime_error("no greeting");
        if (text->find(R"("type":"sync_layout")") == std::string_view::npos) continue;
        if (greeting_ms) *greeting_ms = ms_since(started, Clock::now());
        if (greeting) greeting->assign(*text);
        break;
    }
    co_return pad;
}

asio::awaitable<void> close_pad(PadPtr pad) {
    auto [ec] = co_await pad->ws.async_close(beast::websocket::close_code::normal, use_tuple);
    for (bool open = !ec; open;) {
        auto text = co_await next_text(*pad);
        open = text.has_value();
    }
}

Client::Client() : work_(asio::make_work_guard(io_)) {
    for (unsigned i = 0; i < kClientThreads; ++i) threads_.emplace_back([this] { io_.run(); });
}

Client::~Client() {
    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
}

// ---- the figures -------------------------------------------------------------

void print(const char* figure, double ours, double bare, const char* unit) {
    std::printf("%-46s companion %10.3f %-5s bare %10.3f %-5s x%.2f\n", figure, ours, unit, bare, unit, ours / bare);
    std::fflush(stdout);
}

void print(const char* figure, double ours, double bare, double fair, const char* unit) {
    std::printf("%-46s companion %10.3f %-5s bare %10.3f x%.2f  fair %10.3f x%.2f\n", figure, ours, unit, bare,
                ours / bare, fair, ours / fair);
    std::fflush(stdout);
}

}  // namespace bench
