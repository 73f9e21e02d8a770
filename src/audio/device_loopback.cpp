#include "audio/device_loopback.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/endpoint_thread.hpp"
#include "audio/capture_hub.hpp"
#include "audio/loopback_convert.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

void let_go_of_endpoint(CaptureState& state, EndpointVolumeInfo& endpoint) {
    if (!endpoint.endpoint) return;
    state.volume_cells.clear_volume();
    endpoint.endpoint.reset();
}

// The end of a start that failed: the report, then the endpoint let go.
void fail_start(CaptureState& state, CaptureThreadArgs& args, EndpointVolumeInfo& endpoint, std::string error,
                bool com_ok) {
    args.ready.set_value(std::move(error));
    let_go_of_endpoint(state, endpoint);
    if (com_ok) com_uninit();
}

}  // namespace

bool stream_error_stops_capture(StreamErrorKind kind) {
    return kind != StreamErrorKind::realtime_refused && kind != StreamErrorKind::xrun;
}

void on_loopback_data(LoopbackCallbackState& cb, std::span<const std::uint8_t> buffer) {
    float target = cb.state->LOOPBACK_GAIN.load(std::memory_order_relaxed);
    std::string out;
    convert_loopback_buffer(cb.format, buffer, cb.device_channels, cb.kept, target, cb.last_gain, out);
    if (out.empty()) return;
    process_capture_block(cb.normalizer,
                          std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()), cb.state->flags);
    cb.chunks.send(std::make_shared<const std::string>(std::move(out)));
}

void on_loopback_error(CaptureState& state, const StopSender& stop, const StreamError& error) {
    log_capture_error(state.capture_errors, error.text);
    if (stream_error_stops_capture(error.kind)) stop.send();
}

void refresh_loopback_gain(CaptureState& state, const EndpointVolumeInfo& endpoint, bool records_after_master_volume) {
    if (!endpoint.endpoint) return;
    float gain = read_endpoint_volume(*endpoint.endpoint, endpoint.hardware_flag, state.volume_cells);
    state.LOOPBACK_GAIN.store(records_after_master_volume ? gain : 1.0f);
}

void run_device_loopback(CaptureState& state, CaptureThreadArgs& args, bool com_ok) {
    EndpointVolumeInfo endpoint = capture_endpoint_info(state);
    std::unique_ptr<OutputDevice> device = state.capture ? state.capture->default_output_device() : nullptr;
    if (!device) return fail_start(state, args, endpoint, key_with_detail("natv.audioNoOutput", ""), com_ok);
    const bool after_volume = device->records_after_master_volume();
    refresh_loopback_gain(state, endpoint, after_volume);

    auto format = device->default_output_config();
    if (!format) return fail_start(state, args, endpoint, key_with_owned_detail("natv.audioCapture", format.error()), com_ok);
    if (!loopback_format_accepted(format->format)) {
        std::string detail = "unsupported sample format " + std::string(sample_format_name(format->format));
        return fail_start(state, args, endpoint, key_with_owned_detail("natv.audioCapture", std::move(detail)), com_ok);
    }

    const std::uint16_t kept = std::min<std::uint16_t>(format->channels, 2);
    auto callback = std::make_shared<LoopbackCallbackState>(
        LoopbackCallbackState{&state, args.chunks, format->format, format->channels, kept,
                              init_level_normalizer(format->sample_rate, kept), 1.0f});

    DeviceStreamConfig config{format->sample_rate, format->channels, format->sample_rate / 5};
    StopSender error_stop = args.stop_for_stream_errors;
    DeviceStreamCallbacks callbacks{
        [callback](std::span<const std::uint8_t> buffer) { on_loopback_data(*callback, buffer); },
        [&state, error_stop](const StreamError& error) { on_loopback_error(state, error_stop, error); },
    };
    auto stream = device->build_input_stream(config, std::move(callbacks));
    if (!stream) return fail_start(state, args, endpoint, key_with_owned_detail("natv.audioCapture", stream.error()), com_ok);
    if (auto played = (*stream)->play(); !played) {
        return fail_start(state, args, endpoint, key_with_owned_detail("natv.audioCapture", played.error()), com_ok);
    }

    args.ready.set_value(CaptureFormat{format->sample_rate, callback->kept});
    while (!args.stop.wait_for(20ms)) refresh_loopback_gain(state, endpoint, after_volume);

    state.LOOPBACK_GAIN.store(1.0f);
    stream->reset();
    clear_capture_hub(state, args.generation);
    let_go_of_endpoint(state, endpoint);
    if (com_ok) com_uninit();
}

}  // namespace vl
