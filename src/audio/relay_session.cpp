#include "audio/relay_session.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "audio/audio_framer.hpp"
#include "audio/capture_hub.hpp"
#include "audio/opus_encoder.hpp"
#include "audio/quality_adaptation.hpp"
#include "audio/relay_error_write.hpp"
#include "audio/relay_sessions.hpp"
#include "audio/relay_udp_socket.hpp"
#include "audio/relay_wire.hpp"
#include "audio/shared_opus_encode.hpp"
#include "platform/runtime.hpp"
#include "platform/wakeup.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace vl {
namespace {

using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using Clock = std::chrono::steady_clock;
using namespace asio::experimental::awaitable_operators;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

constexpr std::chrono::milliseconds kSlowSend{61};
constexpr std::chrono::seconds kKeepaliveTimeout{5};
constexpr std::chrono::seconds kTickPeriod{1};
// A tick this late counts as missed: the next one comes a period after it.
constexpr std::chrono::milliseconds kLateTick{5};
constexpr std::size_t kClientReadSize = 256;
constexpr std::uint32_t kMinFramedRate = 1000;

template <class Endpoint>
std::string endpoint_text(const Endpoint& endpoint) {
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

class RelaySession : public std::enable_shared_from_this<RelaySession> {
public:
    RelaySession(RelaySessionEnv env, tcp::socket connection, tcp::endpoint peer)
        : env_(std::move(env)),
          connection_(std::move(connection)),
          peer_(peer),
          peer_text_(endpoint_text(peer)),
          wake_(std::make_shared<Wakeup>(connection_.get_executor())),
          timer_(connection_.get_executor()),
          ticker_(connection_.get_executor()),
          random_(std::random_device{}()) {}

    ~RelaySession() { finish(); }

    asio::awaitable<void> run() {
        boost::system::error_code ignored;
        connection_.set_option(tcp::no_delay(true), ignored);
        auto hello = co_await read_hello();
        if (was_evicted()) {
            finish();
            co_return;
        }
        bool subscribed = co_await subscribe_capture();
        if (subscribed) {
            if (!hello) {
                co_await start_legacy();
            } else {
                v2_ = co_await set_up_v2(*hello);
                if (!v2_) ended_ = true;
            }
            if (!ended_) {
                if (env_.started) env_.started();
                start_ticker();
                co_await serve();
            }
        }
        finish();
    }

private:
    enum class Source { capture, client, address, tick };

    bool was_evicted() const { return env_.evicted && env_.evicted(); }

    // ---- start ---------------------------------------------------------

    asio::awaitable<std::optional<RelayHello>> read_hello() {
        std::array<std::uint8_t, kRelayHelloSize> bytes{};
        timer_.expires_after(kRelayHelloWait);
        auto result = co_await (asio::async_read(connection_, asio::buffer(bytes), use_tuple) ||
                                timer_.async_wait(use_tuple));
        if (result.index() != 0) co_return std::nullopt;
        auto [ec, size] = std::get<0>(result);
        if (ec || size != bytes.size()) co_return std::nullopt;
        co_return read_relay_hello(bytes);
    }

    // The capture's receiver, or the error frame and false.
    asio::awaitable<bool> subscribe_capture() {
        std::string error;
        try {
            auto job = [&capture = env_.capture, waker = wake_->waker()]() mutable {
                return start_capture_hub(capture, std::move(waker));
            };
            auto got = co_await run_blocking(env_.blocking, std::move(job));
            if (got) {
                generation_ = got->generation;
                sample_rate_ = got->sampleRate;
                capture_channels_ = got->channels;
                receiver_.emplace(std::move(got->receiver));
                co_return true;
            }
            error = std::move(got.error());
        } catch (const std::exception& e) {
            error = key_with_detail("natv.audioCapture", e.what());
        }
        co_await write_relay_error(connection_, error);
        co_return false;
    }

    asio::awaitable<void> start_legacy() {
        RelayBytes header = encode_legacy_header(sample_rate_, capture_channels_);
        co_await write(header);
    }

    // The version-2 header and the first stream-format frame; false when
    // the session ends here.
    asio::awaitable<bool> set_up_v2(const RelayHello& hello) {
        mono_downmix_ = hello.prefers_mono() && capture_channels_ == 2;
        channels_ = static_cast<std::uint8_t>(mono_downmix_ ? 1 : capture_channels_);
        RelayCodec codec;
        if (hello.decodes_opus() && opus_encodes_rate(sample_rate_)) {
            codec = RelayCodec::opus;
        } else if (hello.plays_pcm() && sample_rate_ >= kMinFramedRate) {
            codec = RelayCodec::pcm;
        } else {
            std::string error = key_with_owned_detail("natv.audioCapture", fmt::format("no shared codec at {} Hz", sample_rate_));
            co_await write_relay_error(connection_, error);
            co_return false;
        }
        if (codec == RelayCodec::opus) {
            auto encoder = RelayOpusEncoder::create(sample_rate_, channels_);
            if (!encoder) {
                std::string error = key_with_owned_detail("natv.audioCapture", encoder.error());
                co_await write_relay_error(connection_, error);
                co_return false;
            }
            adaptation_.level = hello.start_level();
            preset_ = opus_preset(mono_downmix_, adaptation_.level);
            encoder->apply_opus_settings(preset_, 0);
            encode_ = env_.capture.opus_encodes.add(std::move(*encoder), encode_settings());
            if (hello.receives_udp()) udp_ = env_.udp_slot.share();
        } else {
            preset_ = pcm_preset(sample_rate_, channels_);
        }
        framer_.emplace(mono_downmix_, channels_, sample_rate_);
        take_session_id();
        std::uint16_t udp_port = udp_ ? udp_->local_port().value_or(0) : 0;
        std::uint8_t level = adaptation_.level;
        RelayStreamHeader header{sample_rate_, channels_, codec, level, preset_.frameMs, session_id_, udp_port};
        RelayBytes header_bytes = encode_stream_header(header);
        bool written = co_await write(header_bytes);
        if (!written) co_return false;
        log_line("debug", "audio",
                 fmt::format("v2 client {}: {} {} Hz {} ch, level {}, udp {}", peer_text_,
                             codec == RelayCodec::opus ? "opus" : "pcm", sample_rate_, channels_, level,
                             udp_ ? "offered" : "off"));
        RelayBytes format = encode_stream_format_frame(level, preset_.channels, preset_.frameMs, 0, preset_.bitrate);
        written = co_await write(format);
        if (!written) co_return false;
        last_udp_activity_ = Clock::now();
        co_return true;
    }

    // A session with a UDP share registers for the listener's addresses.
    void take_session_id() {
        if (!udp_) {
            session_id_ = env_.sessions.draw_free_id(env_.random_id);
            return;
        }
        addresses_ = std::make_shared<RelayAddressQueue>(connection_.get_executor());
        addresses_->set_waker(wake_->waker());
        session_id_ = env_.sessions.register_new_relay_session(env_.random_id, addresses_);
        registered_ = true;
    }

    // ---- the loop --------------------------------------------------------

    asio::awaitable<void> serve() {
        arm_read();
        while (!ended_) {
            wake_->clear();
            bool taken = co_await take_ready();
            if (taken) continue;
            co_await wake_->wait();
        }
        ticker_.cancel();
    }

    // Handles one ready source; the polling starts at a random one so that
    // none starves the others. False when none is ready.
    asio::awaitable<bool> take_ready() {
        constexpr std::array<Source, 4> sources{Source::capture, Source::client, Source::address, Source::tick};
        std::size_t first = std::uniform_int_distribution<std::size_t>(0, sources.size() - 1)(random_);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            bool taken = co_await take(sources[(first + i) % sources.size()]);
            if (taken) co_return true;
        }
        co_return false;
    }

    asio::awaitable<bool> take(Source source) {
        bool taken = false;
        switch (source) {
            case Source::capture: taken = co_await take_capture(); break;
            case Source::client: taken = co_await take_client_bytes(); break;
            case Source::address: taken = co_await take_address(); break;
            case Source::tick: taken = co_await take_tick(); break;
        }
        co_return taken;
    }

    asio::awaitable<bool> take_capture() {
        ChunkReceive got = receiver_->try_receive();
        switch (got.kind) {
            case ChunkReceive::Kind::empty: co_return false;
            case ChunkReceive::Kind::closed: ended_ = true; co_return true;
            case ChunkReceive::Kind::lagged: on_capture_lag(got.lost); co_return true;
            case ChunkReceive::Kind::message: break;
        }
        const std::string& chunk = *got.chunk;
        auto bytes = RelayByteView(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
        if (!v2_) {
            co_await write(bytes);
            co_return true;
        }
        framer_->append(bytes, got.position);
        co_await send_frames();
        wake_at_next_frame();
        co_return true;
    }

    // The capture wakes the session only once the next frame is complete.
    void wake_at_next_frame() {
        if (receiver_ && framer_) receiver_->wake_after(framer_->capture_bytes_needed(preset_.frameMs));
    }

    // Continues with the chunks captured from now on.
    void on_capture_lag(std::uint64_t lost) {
        std::uint64_t dropped = lost + receiver_->skip_queued();
        if (!v2_) return;
        log_line("debug", "audio", fmt::format("session lagged, dropped {} chunks", dropped));
        lagged_ = true;
        framer_->skip_lost(dropped);
        wake_at_next_frame();
    }

    asio::awaitable<void> send_frames() {
        while (!ended_) {
            auto frame = framer_->next_frame(preset_.frameMs);
            if (!frame) co_return;
            RelayByteView payload;
            if (encode_) {
                auto packet = encode(*frame);
                if (!packet) {
                    log_line("error", "audio", "encode error: " + packet.error());
                    ended_ = true;
                    co_return;
                }
                encode_time_ += packet->encodeTime;
                encoded_samples_ += frame->samples.size() / channels_;
                payload = RelayByteView(packet_.data(), packet->size);
            } else {
                pcm_.resize(frame->samples.size() * 2);
                for (std::size_t i = 0; i < frame->samples.size(); ++i) {
                    auto s = static_cast<std::uint16_t>(frame->samples[i]);
                    pcm_[2 * i] = static_cast<std::uint8_t>(s);
                    pcm_[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
                }
                payload = pcm_;
            }
            co_await send_audio(*frame, payload);
        }
    }

    // The frame's packet from the session's encode; a frame that encode
    // does not cut goes to a copy of its encoder, the session's own from now on.
    std::expected<EncodedPacket, std::string> encode(const AudioFrame& frame) {
        std::size_t capture_bytes = frame_capture_bytes();
        if (auto packet = encode_->encode(frame.position, capture_bytes, frame.samples, packet_)) return *packet;
        if (auto error = go_on_alone(); !error.empty()) return std::unexpected(error);
        return encode_->encode(frame.position, capture_bytes, frame.samples, packet_).value();
    }

    // An encode of the session's own, from a copy of the shared encoder's
    // state; the error text when libopus cannot make one.
    std::string go_on_alone() {
        auto copy = encode_->copy_encoder();
        if (!copy) return fmt::format("opus_encoder_create failed ({})", copy.error());
        encode_ = env_.capture.opus_encodes.add(std::move(*copy), encode_settings());
        return {};
    }

    OpusEncodeSettings encode_settings() const {
        return {generation_.value_or(0), sample_rate_, channels_, preset_, adaptation_.appliedLoss,
                adaptation_.complexity};
    }

    std::size_t frame_capture_bytes() const {
        std::size_t samples = relay_frame_length(preset_.frameMs, sample_rate_, channels_);
        return samples * (mono_downmix_ ? 4 : 2);
    }

    asio::awaitable<void> send_audio(const AudioFrame& frame, RelayByteView payload) {
        if (udp_peer_) {
            // A datagram that cannot go out is lost like any other.
            if (auto datagram = encode_audio_datagram(session_id_, frame.sequence, frame.timestamp, payload)) {
                (void)udp_->send_to(*udp_peer_, *datagram);
            }
            co_return;
        }
        auto bytes = encode_audio_frame(frame.sequence, frame.timestamp, payload);
        if (!bytes) {
            log_line("error", "audio", "encode error: " + bytes.error());
            ended_ = true;
            co_return;
        }
        auto started = Clock::now();
        bool written = co_await write(*bytes);
        if (written && Clock::now() - started >= kSlowSend) slow_send_ = true;
    }

    asio::awaitable<bool> take_client_bytes() {
        if (!read_done_) co_return false;
        read_done_ = false;
        if (read_error_ || read_size_ == 0) {
            ended_ = true;
            co_return true;
        }
        if (!v2_) {
            arm_read();  // a legacy client's bytes mean nothing
            co_return true;
        }
        auto frames = reader_.feed(RelayByteView(read_buffer_.data(), read_size_));
        arm_read();
        for (const RelayClientFrame& frame : frames) {
            if (ended_) break;
            if (const auto* request = std::get_if<TransportRequest>(&frame)) {
                co_await on_transport_request(*request);
            } else if (const auto* report = std::get_if<ReceiverReport>(&frame)) {
                merge_receiver_report(report_, *report);
            }
        }
        co_return true;
    }

    asio::awaitable<void> on_transport_request(const TransportRequest& request) {
        if (!request.tcp_only()) {
            tcp_only_ = false;  // the next registration switches to UDP
            co_return;
        }
        tcp_only_ = true;
        log_line("debug", "audio", "client asked for tcp");
        udp_peer_.reset();
        co_await write_transport(RelayTransport::tcp);
    }

    asio::awaitable<bool> take_address() {
        if (!addresses_) co_return false;
        auto address = addresses_->try_pop();
        if (!address) co_return false;
        if (address->address() != peer_.address() || tcp_only_) co_return true;
        last_udp_activity_ = Clock::now();
        if (udp_peer_ == *address) co_return true;
        udp_peer_ = *address;
        log_line("debug", "audio", "tcp -> udp (" + endpoint_text(*address) + ")");
        co_await write_transport(RelayTransport::udp);
        co_return true;
    }

    asio::awaitable<bool> take_tick() {
        if (!std::exchange(tick_due_, false) || !v2_) co_return false;
        auto now = Clock::now();
        if (udp_peer_ && now - last_udp_activity_ > kKeepaliveTimeout) {
            log_line("debug", "audio", "udp -> tcp (no keepalive)");
            udp_peer_.reset();
            bool written = co_await write_transport(RelayTransport::tcp);
            if (!written) co_return true;
        }
        if (encode_) co_await adapt();
        wake_at_next_frame();
        co_return true;
    }

    // The 1-second ticker: the set-up was its first tick. It also ends a
    // write that has not finished in time, so that writes need no timer of
    // their own.
    void start_ticker() {
        next_tick_ = Clock::now() + kTickPeriod;
        arm_ticker();
    }

    void arm_ticker() {
        ticker_.expires_at(next_tick_);
        ticker_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
            auto self = weak.lock();
            if (ec || !self || self->ended_) return;
            self->on_ticker();
        });
    }

    void on_ticker() {
        auto now = Clock::now();
        // A missed tick is delayed, not bunched.
        next_tick_ = now > next_tick_ + kLateTick ? now + kTickPeriod : next_tick_ + kTickPeriod;
        if (writing_since_ && now - *writing_since_ >= env_.write_timeout) {
            write_timed_out_ = true;
            boost::system::error_code ignored;
            connection_.cancel(ignored);
        }
        tick_due_ = true;
        arm_ticker();
        wake_->raise();
    }

    asio::awaitable<void> adapt() {
        auto complexity = adapt_complexity(adaptation_, encode_time_, encoded_samples_, sample_rate_);
        if (complexity) log_line("debug", "audio", fmt::format("encoder complexity -> {}", *complexity));
        encode_time_ = {};
        encoded_samples_ = 0;
        LevelDecision decision = adapt_level(adaptation_, std::exchange(report_, std::nullopt),
                                             std::exchange(slow_send_, false), std::exchange(lagged_, false),
                                             mono_downmix_, udp_peer_.has_value());
        if (complexity || decision.settings) {
            if (!retune(complexity, decision)) co_return;
        } else {
            join_alike();
        }
        if (!decision.announce) co_return;
        log_line("debug", "audio", decision.line);
        const StreamFormat& f = *decision.announce;
        RelayBytes frame = encode_stream_format_frame(f.level, f.channels, f.frameMs, f.flags, f.bitrate);
        co_await write(frame);
    }

    // The encoder re-tuned as the adaptation decided: the session's own
    // copy of it, since sessions sharing it may have decided otherwise.
    bool retune(std::optional<std::uint8_t> complexity, const LevelDecision& decision) {
        auto copy = encode_->copy_encoder();
        if (!copy) {
            log_line("error", "audio", fmt::format("encode error: opus_encoder_create failed ({})", copy.error()));
            ended_ = true;
            return false;
        }
        if (complexity) copy->set_complexity(*complexity);
        if (decision.settings) {
            copy->apply_opus_settings(*decision.settings, decision.loss);
            preset_ = *decision.settings;
        }
        encode_ = env_.capture.opus_encodes.add(std::move(*copy), encode_settings());
        return true;
    }

    // A session encoding alone takes its packets from another session's
    // encode once that one has the same settings and cuts the same frames.
    void join_alike() {
        if (encode_.use_count() > 1) return;
        if (auto alike = env_.capture.opus_encodes.find(encode_settings(), framer_->next_position(),
                                                        frame_capture_bytes(), encode_.get())) {
            encode_ = std::move(alike);
        }
    }

    // ---- I/O -------------------------------------------------------------

    asio::awaitable<bool> write_transport(RelayTransport mode) {
        RelayBytes frame = encode_transport_frame(static_cast<std::uint8_t>(mode));
        bool written = co_await write(frame);
        co_return written;
    }

    // One read of the client's bytes at a time; its result waits for the loop.
    void arm_read() {
        if (read_armed_ || read_done_ || ended_) return;
        read_armed_ = true;
        connection_.async_read_some(asio::buffer(read_buffer_),
                                    [self = shared_from_this()](boost::system::error_code ec, std::size_t size) {
                                        self->read_armed_ = false;
                                        self->read_done_ = true;
                                        self->read_error_ = ec;
                                        self->read_size_ = size;
                                        self->wake_->raise();
                                    });
    }

    // The whole buffer, or false after a write failure (which ends the
    // session); a write that does not finish in time is a failure too (the
    // ticker ends it). What the socket takes at once is written here and
    // now; only the rest waits for the socket.
    asio::awaitable<bool> write(RelayByteView bytes) {
        if (ended_) co_return false;
        boost::system::error_code ec;
        std::size_t done = write_now(bytes, ec);
        if (!ec && done < bytes.size()) {
            writing_since_ = Clock::now();
            auto [error, size] = co_await asio::async_write(
                connection_, asio::buffer(bytes.data() + done, bytes.size() - done), use_tuple);
            writing_since_.reset();
            ec = write_timed_out_ ? boost::system::error_code(asio::error::timed_out) : error;
        }
        if (!ec) co_return true;
        write_failure_ = io_error_text(ec);
        ended_ = true;
        co_return false;
    }

    // As much of `bytes` as the socket takes without waiting.
    std::size_t write_now(RelayByteView bytes, boost::system::error_code& ec) {
        if (!connection_.non_blocking()) connection_.non_blocking(true, ec);
        std::size_t done = 0;
        while (!ec && done < bytes.size()) {
            done += connection_.write_some(asio::buffer(bytes.data() + done, bytes.size() - done), ec);
        }
        if (ec == asio::error::would_block || ec == asio::error::try_again) ec.clear();
        return done;
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        ended_ = true;
        if (registered_) env_.sessions.unregister_relay_session(session_id_);
        if (addresses_) {
            addresses_->set_waker(nullptr);
            addresses_->close();
            addresses_.reset();
        }
        ticker_.cancel();
        udp_.reset();
        encode_.reset();
        receiver_.reset();
        if (generation_) release_capture_hub(env_.capture, *generation_);
        if (write_failure_ && !was_evicted()) {
            log_line("warn", "audio", "client " + peer_text_ + " ended: " + *write_failure_);
        }
        if (env_.ending) env_.ending();
        boost::system::error_code ignored;
        connection_.shutdown(tcp::socket::shutdown_both, ignored);
        connection_.close(ignored);
    }

    RelaySessionEnv env_;
    tcp::socket connection_;
    tcp::endpoint peer_;
    std::string peer_text_;
    std::shared_ptr<Wakeup> wake_;
    asio::steady_timer timer_;  // the hello's
    asio::steady_timer ticker_;
    std::minstd_rand random_;

    // The capture.
    std::optional<std::uint64_t> generation_;
    std::optional<ChunkReceiver> receiver_;
    std::uint32_t sample_rate_ = 0;
    std::uint16_t capture_channels_ = 0;

    // The stream.
    bool v2_ = false;
    bool mono_downmix_ = false;
    std::uint8_t channels_ = 0;
    std::shared_ptr<SharedOpusEncode> encode_;  // Opus only
    OpusPreset preset_;
    AdaptationState adaptation_;
    std::optional<AudioFramer> framer_;
    std::array<std::uint8_t, kRelayMaxOpusPacket> packet_{};
    std::vector<std::uint8_t> pcm_;

    // The transport.
    std::uint32_t session_id_ = 0;
    bool registered_ = false;
    std::shared_ptr<RelayAddressQueue> addresses_;
    SharedRelayUdpSocket udp_;
    std::optional<udp::endpoint> udp_peer_;
    Clock::time_point last_udp_activity_{};
    bool tcp_only_ = false;
    Clock::time_point next_tick_{};
    bool tick_due_ = false;
    std::optional<Clock::time_point> writing_since_;  // while a write waits for the socket
    bool write_timed_out_ = false;

    // What the tick reads and clears.
    std::optional<ReceiverReport> report_;
    bool slow_send_ = false;
    bool lagged_ = false;
    std::chrono::nanoseconds encode_time_{0};
    std::uint64_t encoded_samples_ = 0;

    // The client's bytes.
    std::array<std::uint8_t, kClientReadSize> read_buffer_{};
    RelayFrameReader reader_;
    bool read_armed_ = false;
    bool read_done_ = false;
    boost::system::error_code read_error_;
    std::size_t read_size_ = 0;

    bool ended_ = false;
    bool finished_ = false;
    std::optional<std::string> write_failure_;
};

}  // namespace

std::uint32_t os_random_u32() {
    std::uint32_t value = 0;
    if (os_random_bytes(std::as_writable_bytes(std::span(&value, 1)))) return value;
    return std::random_device{}();
}

asio::awaitable<void> run_relay_session(RelaySessionEnv env, tcp::socket connection, tcp::endpoint peer) {
    auto session = std::make_shared<RelaySession>(std::move(env), std::move(connection), peer);
    co_await session->run();
}

}  // namespace vl
