// The simulated capture: a synthetic signal produced in real time, 10 ms per
// packet or buffer, with scripted faults. Knobs from VELMORA_SIM_CAPTURE:
//   mode=process      process (process loopback works), device (it is
//                     refused: device loopback of one simulated output),
//                     none (no output device either)
//   signal=tone       tone, zeros, or silent (process loopback: packets
//                     flagged silent; device loopback: zeros)
//   tone=1000         the tone's frequency in Hz
//   dbfs=-20          the tone's peak level
//   rate=48000, channels=2, format=s16
//                     the device's mix format (device mode); formats s16,
//                     s32, u8, u16, f32, f64 or any device format name
//                     (i8, i24, ...), which device loopback then refuses.
//                     Channels past the second carry a constant half-scale
//                     value, so that mixing them in would show.
//   fail=             comma-separated start failures of device loopback:
//                     config, build, play
//   error=, error_after=0
//                     after that many chunks one stream error of the kind
//                     (device_busy, xrun, device_not_available, ... as
//                     StreamErrorKind names); in process mode any kind makes
//                     the next read fail
//   discontinuity_every=0
//                     every N-th packet carries a discontinuity (process
//                     loopback and the output monitor)
//   after_volume=1    whether device loopback records after the master volume
// The output is "sim-output", the simulated volume port's device.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/capture.hpp"

namespace vl {

struct SimCaptureOptions {
    enum class Mode { process, device, none };
    enum class Signal { tone, zeros, silent };

    Mode mode = Mode::process;
    Signal signal = Signal::tone;
    double tone_hz = 1000;
    double dbfs = -20;
    std::uint32_t rate = 48000;
    std::uint16_t channels = 2;
    SampleFormat format = SampleFormat::i16;
    bool fail_config = false;
    bool fail_build = false;
    bool fail_play = false;
    std::optional<StreamErrorKind> error;
    std::uint64_t error_after = 0;
    std::uint64_t discontinuity_every = 0;
    bool after_volume = true;
};

class SimCapture final : public CapturePort {
public:
    using Options = SimCaptureOptions;

    static constexpr std::string_view kDeviceId = "sim-output";

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_CAPTURE; malformed knobs are logged and the defaults used.
    static std::unique_ptr<SimCapture> from_environment();

    explicit SimCapture(Options options = {}) : options_(options) {}

    std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback() override;
    std::unique_ptr<OutputDevice> default_output_device() override;
    std::unique_ptr<OutputMonitor> open_output_monitor() override;

private:
    Options options_;
};

}  // namespace vl
