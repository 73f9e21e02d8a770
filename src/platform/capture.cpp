#include "platform/capture.hpp"

#include <array>
#include <utility>


namespace vl {
namespace {

constexpr std::array<std::pair<SampleFormat, std::string_view>, 12> kFormatNames{{
    {SampleFormat::i8, "i8"},   {SampleFormat::i16, "i16"}, {SampleFormat::i24, "i24"}, {SampleFormat::i32, "i32"},
    {SampleFormat::i64, "i64"}, {SampleFormat::u8, "u8"},   {SampleFormat::u16, "u16"}, {SampleFormat::u24, "u24"},
    {SampleFormat::u32, "u32"}, {SampleFormat::u64, "u64"}, {SampleFormat::f32, "f32"}, {SampleFormat::f64, "f64"},
}};

constexpr std::array<std::pair<StreamErrorKind, std::string_view>, 14> kErrorKindNames{{
    {StreamErrorKind::device_busy, "device_busy"},
    {StreamErrorKind::rerouted, "rerouted"},
    {StreamErrorKind::device_not_available, "device_not_available"},
    {StreamErrorKind::host_not_available, "host_not_available"},
    {StreamErrorKind::invalid_argument, "invalid_argument"},
    {StreamErrorKind::permission_denied, "permission_denied"},
    {StreamErrorKind::realtime_refused, "realtime_refused"},
    {StreamErrorKind::resource_limit, "resource_limit"},
    {StreamErrorKind::config_invalidated, "config_invalidated"},
    {StreamErrorKind::config_unsupported, "config_unsupported"},
    {StreamErrorKind::unsupported, "unsupported"},
    {StreamErrorKind::xrun, "xrun"},
    {StreamErrorKind::backend, "backend"},
    {StreamErrorKind::other, "other"},
}};

}  // namespace

std::string_view sample_format_name(SampleFormat format) {
    for (const auto& [f, name] : kFormatNames) {
        if (f == format) return name;
    }
    return "?";
}

std::optional<SampleFormat> sample_format_from_name(std::string_view name) {
    for (const auto& [f, n] : kFormatNames) {
        if (n == name) return f;
    }
    return std::nullopt;
}

std::size_t sample_format_bytes(SampleFormat format) {
    switch (format) {
        case SampleFormat::i8:
        case SampleFormat::u8: return 1;
        case SampleFormat::i16:
        case SampleFormat::u16: return 2;
        case SampleFormat::i24:
        case SampleFormat::u24: return 3;
        case SampleFormat::i32:
        case SampleFormat::u32:
        case SampleFormat::f32: return 4;
        case SampleFormat::i64:
        case SampleFormat::u64:
        case SampleFormat::f64: return 8;
    }
    return 1;
}

std::optional<StreamErrorKind> stream_error_kind_from_name(std::string_view name) {
    for (const auto& [k, n] : kErrorKindNames) {
        if (n == name) return k;
    }
    return std::nullopt;
}

std::unique_ptr<CapturePort> CapturePort::unavailable() {
    class Unavailable final : public CapturePort {
        std::expected<std::unique_ptr<ProcessLoopback>, std::string> open_process_loopback() override {
            return std::unexpected(std::string("no sound server"));
        }
        std::unique_ptr<OutputDevice> default_output_device() override { return nullptr; }
        std::unique_ptr<OutputMonitor> open_output_monitor() override { return nullptr; }
    };
    return std::make_unique<Unavailable>();
}

}  // namespace vl
