#include "audio/capture_thread.hpp"

#include <memory>
#include <optional>
#include <string>

#include "platform/endpoint_thread.hpp"
#include "audio/capture_hub.hpp"
#include "audio/device_loopback.hpp"
#include "audio/level_normalizer.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

constexpr auto kVolumeReadInterval = 200ms;
constexpr auto kEndpointRefreshInterval = 2s;
constexpr auto kPacketWait = 20ms;

std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback(CaptureState& state) {
    if (!state.capture) return std::unexpected("no sound server");
    return state.capture->open_process_loopback();
}

// The master volume and the glitch watch, both following the default output.
class OutputWatch {
public:
    explicit OutputWatch(CaptureState& state)
        : state_(state), endpoint_(capture_endpoint_info(state)),
          last_read_(std::chrono::steady_clock::now() - kVolumeReadInterval),
          last_refresh_(std::chrono::steady_clock::now()) {
        open_monitor();
    }
    OutputWatch(const OutputWatch&) = delete;
    OutputWatch& operator=(const OutputWatch&) = delete;
    ~OutputWatch() {
        monitor_.reset();
        if (endpoint_.endpoint) state_.volume_cells.clear_volume();
    }

    void read_volume(Instant now) {
        if (now - last_read_ < kVolumeReadInterval) return;
        last_read_ = now;
        if (!endpoint_.endpoint || now - last_refresh_ >= kEndpointRefreshInterval) {
            last_refresh_ = now;
            EndpointVolumeInfo fresh = capture_endpoint_info(state_);
            if (endpoint_.endpoint) state_.volume_cells.clear_volume();
            endpoint_ = std::move(fresh);
            follow_default_device();
        }
        if (endpoint_.endpoint) read_endpoint_volume(*endpoint_.endpoint, endpoint_.hardware_flag, state_.volume_cells);
    }

    void watch_glitches(Instant now) {
        if (!monitor_) return;
        auto drained = monitor_->drain([this](bool discontinuity) { window_->on_packet(discontinuity); });
        if (!drained) {
            monitor_.reset();
            return;
        }
        if (auto gaps = window_->after_drain(now)) log_capture_error(state_.capture_errors, glitch_warning_text(monitor_->component(), *gaps));
    }

private:
    void open_monitor() {
        monitor_ = state_.capture ? state_.capture->open_output_monitor() : nullptr;
        if (monitor_) window_.emplace(std::chrono::steady_clock::now());
    }

    void follow_default_device() {
        std::optional<std::string> current = (state_.volume ? state_.volume->default_render_device_id() : std::nullopt);
        std::optional<std::string> watched;
        if (monitor_) watched = monitor_->device_id();
        if (current != watched) open_monitor();
    }

    CaptureState& state_;
    EndpointVolumeInfo endpoint_;
    Instant last_read_;
    Instant last_refresh_;
    std::unique_ptr<OutputMonitor> monitor_;
    std::optional<GlitchWindow> window_;
};

// Hands every ready packet on as a chunk; the failure's text when reading fails.
std::expected<void, std::string> forward_packets(CaptureState& state, ProcessLoopback& loopback,
                                                  LevelNormalizer& normalizer, const ChunkSender& chunks) {
    return loopback.drain([&](const LoopbackPacket& packet) {
        if (packet.discontinuity) log_capture_error(state.capture_errors, "process loopback discontinuity");
        if (packet.silent || packet.frames == 0 || packet.data.empty()) return;
        std::size_t bytes = std::min<std::size_t>(std::size_t{packet.frames} * 4, packet.data.size());
        std::string chunk(reinterpret_cast<const char*>(packet.data.data()), bytes);
        process_capture_block(normalizer, std::span(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size()),
                              state.flags);
        chunks.send(std::make_shared<const std::string>(std::move(chunk)));
    });
}

void run_process_loopback(CaptureState& state, CaptureThreadArgs& args, std::unique_ptr<ProcessLoopback> loopback) {
    log_line("debug", "audio", "capture: process loopback");
    args.ready.set_value(CaptureFormat{ProcessLoopback::kSampleRate, ProcessLoopback::kChannels});
    // The "Pro Audio" scheduling class has no counterpart here; the sound
    // server's own threads carry the real-time work.
    {
        OutputWatch watch(state);
        LevelNormalizer normalizer = init_level_normalizer(ProcessLoopback::kSampleRate, ProcessLoopback::kChannels);
        while (!args.stop.try_take()) {
            auto now = std::chrono::steady_clock::now();
            watch.read_volume(now);
            watch.watch_glitches(now);
            loopback->wait_for_packet(kPacketWait);
            if (auto forwarded = forward_packets(state, *loopback, normalizer, args.chunks); !forwarded) {
                log_line("error", "audio", "process loopback stopped: " + forwarded.error());
                break;
            }
        }
        loopback.reset();
    }
    clear_capture_hub(state, args.generation);
}

}  // namespace

void run_capture_thread(CaptureState& state, CaptureThreadArgs args) {
    bool com_ok = com_init_mta();
    auto loopback = open_process_loopback(state);
    if (!loopback) {
        log_line("warn", "audio", "process loopback unavailable (" + loopback.error() + "), using device loopback");
        run_device_loopback(state, args, com_ok);
        return;
    }
    run_process_loopback(state, args, std::move(*loopback));
    if (com_ok) com_uninit();
}

}  // namespace vl
