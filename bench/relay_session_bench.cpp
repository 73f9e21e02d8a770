// The relay session's costs, each against a reference measured in the same
// run: CPU per audio second of 1, 10 and 50 Opus sessions (the process less
// the thread of the local clients that read them, which stand in for the
// pads and are given apart as "clients_cpu_per_audio_s") over a bare libopus
// encode loop at the same settings ("x_bare_encode"), over libopus paced as
// a live stream is, one 20 ms frame per encoder every 20 ms from chunks made
// every 10 ms ("x_fair_paced"), and over the same paced libopus that also
// sends each packet in its relay frame over loopback TCP to a reader on a
// thread of its own, as a session does ("x_fair_paced_send"; the reader's
// thread is left out as the clients' is); and the delay from a chunk's
// capture to its receipt by a local client (p50/p99, ms).
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "audio/capture_hub.hpp"
#include "audio/opus_encoder.hpp"
#include "audio/opus_preset.hpp"
#include "audio/relay_session.hpp"
#include "audio/relay_sessions.hpp"
#include "audio/relay_udp_socket.hpp"
#include "audio/relay_wire.hpp"
#include "platform/runtime.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tcp = boost::asio::ip::tcp;
namespace asio = boost::asio;

constexpr std::size_t kChunkFrames = 480;  // 10 ms at 48000 Hz

std::string tone_chunk(std::size_t index) {
    std::string bytes(kChunkFrames * 4, '\0');
    for (std::size_t f = 0; f < kChunkFrames; ++f) {
        double t = static_cast<double>(index * kChunkFrames + f) / 48000.0;
        auto s = static_cast<std::int16_t>(3277 * std::sin(2 * std::numbers::pi * 1000 * t));
        std::memcpy(bytes.data() + 4 * f, &s, 2);
        std::memcpy(bytes.data() + 4 * f + 2, &s, 2);
    }
    return bytes;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto sec = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// The bare reference: libopus encoding 20 ms stereo frames at level 1.
double bare_encode_cpu_per_audio_second() {
    auto encoder = vl::RelayOpusEncoder::create(48000, 2);
    encoder->apply_opus_settings(vl::opus_preset(false, 1), 0);
    std::vector<std::int16_t> frame(960 * 2);
    std::vector<std::uint8_t> packet(1200);
    constexpr int kFrames = 500;  // 10 s of audio
    double before = cpu_seconds();
    for (int i = 0; i < kFrames; ++i) {
        std::string a = tone_chunk(2 * i), b = tone_chunk(2 * i + 1);
        std::memcpy(frame.data(), a.data(), a.size());
        std::memcpy(frame.data() + 960, b.data(), b.size());
        benchmark::DoNotOptimize(encoder->encode(frame, packet));
    }
    return (cpu_seconds() - before) / (kFrames * 0.02);
}

double thread_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto sec = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// What a paced encoder does with each packet: nothing, or send it on.
using PacketSink = std::function<void(std::size_t encoder, std::uint32_t sequence, vl::RelayByteView packet)>;

// The fair reference: `encoders` encoders at level 1, fed as the sessions are,
// a tone chunk made every 10 ms and each encoder given a 20 ms frame every
// second chunk, for `seconds` of audio; CPU per encoder per audio second of
// this thread (with what `sink` does with each packet).
double paced_encode_cpu_per_audio_second(int encoders, std::chrono::seconds seconds, const PacketSink& sink = {}) {
    std::vector<vl::RelayOpusEncoder> all;
    for (int i = 0; i < encoders; ++i) {
        all.push_back(std::move(*vl::RelayOpusEncoder::create(48000, 2)));
        all.back().apply_opus_settings(vl::opus_preset(false, 1), 0);
    }
    std::vector<std::int16_t> frame(960 * 2);
    std::vector<std::uint8_t> packet(1200);
    const auto chunks = static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::milliseconds>(seconds).count() / 10);
    double before = thread_cpu_seconds();
    auto next = Clock::now();
    for (std::size_t i = 0; i < chunks; ++i) {
        std::this_thread::sleep_until(next);
        next += 10ms;
        std::string chunk = tone_chunk(i);
        std::memcpy(frame.data() + (i % 2) * 960, chunk.data(), chunk.size());
        if (i % 2 == 0) continue;
        for (std::size_t e = 0; e < all.size(); ++e) {
            auto size = all[e].encode(frame, packet);
            benchmark::DoNotOptimize(size);
            if (sink && size) sink(e, static_cast<std::uint32_t>(i / 2), vl::RelayByteView(packet.data(), *size));
        }
    }
    double audio_seconds = static_cast<double>(chunks) / 100.0;
    return (thread_cpu_seconds() - before) / (audio_seconds * encoders);
}

// CPU seconds of a running thread.
double thread_cpu_seconds(std::thread& thread) {
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The local clients that stand in for the pads: they read on a thread of
// their own, whose CPU is not the sender's.
struct LocalClients {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::thread thread{[this] { io.run(); }};

    ~LocalClients() { stop(); }
    double cpu_seconds() { return thread_cpu_seconds(thread); }
    void stop() {
        io.stop();
        if (thread.joinable()) thread.join();
    }
};
// A capture thread that sends a tone chunk every 10 ms once someone listens,
// noting when each chunk left.
struct PacedCapture {
    std::mutex lock;
    std::vector<Clock::time_point> sent;

    vl::CaptureThreadBody body() {
        return [this](vl::CaptureState& s, vl::CaptureThreadArgs args) {
            args.ready.set_value(vl::CaptureFormat{48000, 2});
            while (args.chunks.subscriber_count() == 0 && !args.stop.wait_for(1ms)) {
            }
            auto next = Clock::now();
            for (std::size_t i = 0; !args.stop.try_take(); ++i) {
                std::this_thread::sleep_until(next);
                next += 10ms;
                {
                    std::lock_guard guard(lock);
                    sent.push_back(Clock::now());
                }
                args.chunks.send(std::make_shared<const std::string>(tone_chunk(i)));
            }
            vl::clear_capture_hub(s, args.generation);
        };
    }
};

struct Receipt {
    std::uint32_t seq;
    Clock::time_point at;
};

// A client that sends its hello and reads frames until the socket closes.
asio::awaitable<void> read_stream(tcp::socket socket, std::array<std::uint8_t, 8> hello,
                                  std::shared_ptr<std::vector<Receipt>> receipts) {
    boost::system::error_code ec;
    co_await asio::async_write(socket, asio::buffer(hello), asio::redirect_error(asio::use_awaitable, ec));
    std::array<std::uint8_t, 20> header{};
    co_await asio::async_read(socket, asio::buffer(header), asio::redirect_error(asio::use_awaitable, ec));
    std::vector<std::uint8_t> payload(65536);
    while (!ec) {
        std::array<std::uint8_t, 3> head{};
        co_await asio::async_read(socket, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        std::size_t length = head[1] | head[2] << 8;
        co_await asio::async_read(socket, asio::buffer(payload.data(), length), asio::redirect_error(asio::use_awaitable, ec));
        if (!ec && head[0] == 1 && receipts) {
            std::uint32_t seq;
            std::memcpy(&seq, payload.data(), 4);
            receipts->push_back({seq, Clock::now()});
        }
    }
}

// Runs `sessions` sessions with the given hello for `seconds`; the process's
// CPU seconds over that time, and the first client's receipts.
struct SessionRun {
    double cpu = 0;
    std::vector<Receipt> receipts;
    double clients_cpu = 0;
};

SessionRun run_sessions(int sessions, std::array<std::uint8_t, 8> hello, std::chrono::seconds seconds,
                        PacedCapture& paced) {
    vl::EndpointVolumeCells cells;
    vl::CoreFlags flags;
    vl::CaptureState capture(nullptr, nullptr, cells, flags);
    capture.capture_thread_body = paced.body();
    vl::RelayUdpSocketSlot udp_slot;
    vl::RelaySessions registry;
    // Destroyed before the capture: the sessions it drops let go of it.
    vl::Runtime runtime(3, 2);
    LocalClients clients;
    tcp::acceptor acceptor(runtime.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    std::vector<std::shared_ptr<std::vector<Receipt>>> receipts;
    std::vector<std::unique_ptr<tcp::socket>> servers;
    for (int i = 0; i < sessions; ++i) {
        auto mine = std::make_shared<std::vector<Receipt>>();
        receipts.push_back(mine);
        tcp::socket client(clients.io);
        client.connect(acceptor.local_endpoint());
        tcp::socket server(asio::make_strand(runtime.executor()));
        acceptor.accept(server);
        auto peer = server.remote_endpoint();
        vl::RelaySessionEnv env{capture, udp_slot, registry, runtime.blocking_pool(), vl::os_random_u32};
        asio::co_spawn(server.get_executor(), vl::run_relay_session(std::move(env), std::move(server), peer),
                       asio::detached);
        auto executor = client.get_executor();
        asio::co_spawn(executor, read_stream(std::move(client), hello, i == 0 ? mine : nullptr), asio::detached);
    }
    while (vl::audio_subscriber_count(capture) < static_cast<std::uint64_t>(sessions)) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(500ms);  // past the start
    double before = cpu_seconds(), clients_before = clients.cpu_seconds();
    std::this_thread::sleep_for(seconds);
    double clients_cpu = clients.cpu_seconds() - clients_before;
    SessionRun run{cpu_seconds() - before - clients_cpu, {}, clients_cpu};
    runtime.stop();
    clients.stop();
    run.receipts = *receipts.front();
    return run;
}

constexpr std::array<std::uint8_t, 8> kOpusHello{'V', 'L', 'H', '2', 2, 0, 1, 1};
constexpr std::array<std::uint8_t, 8> kPcmHello{'V', 'L', 'H', '2', 2, 0, 2, 0};

// The fair reference that also sends as a session does: each encoder's
// packets go out in their relay frames, one send each, over a loopback TCP
// connection (no delay, as a session's) to a local client that reads them
// as the sessions' clients do; the clients' thread is left out.
double paced_encode_send_cpu_per_audio_second(int encoders, std::chrono::seconds seconds) {
    LocalClients clients;
    asio::io_context io;  // not run: the sender's sockets are used blocking
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    std::vector<tcp::socket> senders;
    for (int i = 0; i < encoders; ++i) {
        tcp::socket client(clients.io);
        client.connect(acceptor.local_endpoint());
        asio::co_spawn(clients.io, read_stream(std::move(client), kOpusHello, nullptr), asio::detached);
        tcp::socket& sender = senders.emplace_back(acceptor.accept());
        sender.set_option(tcp::no_delay(true));
        std::array<std::uint8_t, vl::kRelayHelloSize> hello{};
        asio::read(sender, asio::buffer(hello));
        asio::write(sender, asio::buffer(vl::encode_stream_header({48000, 2, vl::RelayCodec::opus, 1, 20, 0, 0})));
    }
    auto send = [&senders](std::size_t encoder, std::uint32_t sequence, vl::RelayByteView packet) {
        auto frame = vl::encode_audio_frame(sequence, sequence * 960, packet);
        if (frame) asio::write(senders[encoder], asio::buffer(*frame));
    };
    double cpu = paced_encode_cpu_per_audio_second(encoders, seconds, send);
    for (tcp::socket& sender : senders) sender.close();
    return cpu;
}

void BM_OpusSessionsCpu(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    double bare = bare_encode_cpu_per_audio_second();
    double fair = paced_encode_cpu_per_audio_second(sessions, 3s);
    double fair_send = paced_encode_send_cpu_per_audio_second(sessions, 3s);
    double per_session = 0, clients = 0;
    for (auto _ : state) {
        PacedCapture paced;
        SessionRun run = run_sessions(sessions, kOpusHello, 3s, paced);
        per_session = run.cpu / (3.0 * sessions);
        clients = run.clients_cpu / (3.0 * sessions);
    }
    state.counters["cpu_per_session_audio_s"] = per_session;
    state.counters["clients_cpu_per_audio_s"] = clients;
    state.counters["bare_cpu_per_audio_s"] = bare;
    state.counters["x_bare_encode"] = bare > 0 ? per_session / bare : 0;
    state.counters["fair_cpu_per_audio_s"] = fair;
    state.counters["x_fair_paced"] = fair > 0 ? per_session / fair : 0;
    state.counters["fair_send_cpu_per_audio_s"] = fair_send;
    state.counters["x_fair_paced_send"] = fair_send > 0 ? per_session / fair_send : 0;
}
BENCHMARK(BM_OpusSessionsCpu)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// Capture to receipt: a frame is complete with its last chunk (one chunk per
// 10 ms PCM frame, two per 20 ms Opus frame); the reference is a chunk's
// own 10 ms.
void BM_CaptureToReceiptDelay(benchmark::State& state) {
    const bool opus = state.range(0) != 0;
    std::vector<double> delays;
    for (auto _ : state) {
        PacedCapture paced;
        SessionRun run = run_sessions(1, opus ? kOpusHello : kPcmHello, 3s, paced);
        std::lock_guard guard(paced.lock);
        for (const Receipt& r : run.receipts) {
            std::size_t chunk = opus ? 2 * r.seq + 1 : r.seq;
            if (chunk >= paced.sent.size()) continue;
            delays.push_back(std::chrono::duration<double, std::milli>(r.at - paced.sent[chunk]).count());
        }
    }
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) { return delays.empty() ? 0.0 : delays[static_cast<std::size_t>(q * (delays.size() - 1))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["x_chunk_p50"] = at(0.5) / 10.0;
}
BENCHMARK(BM_CaptureToReceiptDelay)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
