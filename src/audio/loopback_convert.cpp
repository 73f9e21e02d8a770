#include "audio/loopback_convert.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl {
namespace {

template <class T>
T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
std::int16_t to_s16_truncated(T v) {
    return static_cast<std::int16_t>(std::clamp(v * T(32768), T(-32768), T(32767)));
}

// One sample straight to 16 bits (unity gain), and as a float for the ramp.
template <SampleFormat F>
std::int16_t unity_sample(const std::uint8_t* at);
template <SampleFormat F>
float float_sample(const std::uint8_t* at);

template <>
std::int16_t unity_sample<SampleFormat::i16>(const std::uint8_t* at) { return load<std::int16_t>(at); }
template <>
float float_sample<SampleFormat::i16>(const std::uint8_t* at) { return load<std::int16_t>(at) / 32768.0f; }

template <>
std::int16_t unity_sample<SampleFormat::i32>(const std::uint8_t* at) {
    return static_cast<std::int16_t>(load<std::int32_t>(at) >> 16);
}
template <>
float float_sample<SampleFormat::i32>(const std::uint8_t* at) {
    return static_cast<float>(load<std::int32_t>(at)) / 2147483648.0f;
}

template <>
std::int16_t unity_sample<SampleFormat::u8>(const std::uint8_t* at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((at[0] << 8) ^ 0x8000));
}
template <>
float float_sample<SampleFormat::u8>(const std::uint8_t* at) { return (static_cast<float>(at[0]) - 128.0f) / 128.0f; }

template <>
std::int16_t unity_sample<SampleFormat::u16>(const std::uint8_t* at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(load<std::uint16_t>(at) ^ 0x8000));
}
template <>
float float_sample<SampleFormat::u16>(const std::uint8_t* at) {
    return static_cast<float>(unity_sample<SampleFormat::u16>(at)) / 32768.0f;
}

template <>
std::int16_t unity_sample<SampleFormat::f32>(const std::uint8_t* at) { return to_s16_truncated(load<float>(at)); }
template <>
float float_sample<SampleFormat::f32>(const std::uint8_t* at) { return load<float>(at); }

template <>
std::int16_t unity_sample<SampleFormat::f64>(const std::uint8_t* at) { return to_s16_truncated(load<double>(at)); }
template <>
float float_sample<SampleFormat::f64>(const std::uint8_t* at) { return static_cast<float>(load<double>(at)); }

void append_s16(std::string& out, std::int16_t value) {
    auto bits = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(bits & 0xFF));
    out.push_back(static_cast<char>(bits >> 8));
}

template <SampleFormat F>
void convert(std::span<const std::uint8_t> in, std::uint16_t device_channels, std::uint16_t kept, float target,
             float& last, std::string& out) {
    const std::size_t sample_bytes = sample_format_bytes(F);
    const std::size_t frame_bytes = sample_bytes * device_channels;
    const std::size_t frames = frame_bytes == 0 ? 0 : in.size() / frame_bytes;
    out.clear();
    out.reserve(frames * kept * 2);
    if (target == 1.0f && last == 1.0f) {
        for (std::size_t f = 0; f < frames; ++f) {
            const std::uint8_t* frame = in.data() + f * frame_bytes;
            for (std::size_t c = 0; c < kept; ++c) append_s16(out, unity_sample<F>(frame + c * sample_bytes));
        }
        return;
    }
    const float step = (target - last) / static_cast<float>(std::max<std::size_t>(frames, 1));
    float g = last;
    for (std::size_t f = 0; f < frames; ++f) {
        g += step;
        const std::uint8_t* frame = in.data() + f * frame_bytes;
        for (std::size_t c = 0; c < kept; ++c) {
            float v = std::clamp(float_sample<F>(frame + c * sample_bytes) * g, -1.0f, 1.0f) * 32768.0f;
            append_s16(out, static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f)));
        }
    }
    last = target;
}

}  // namespace

bool loopback_format_accepted(SampleFormat format) {
    switch (format) {
        case SampleFormat::i16:
        case SampleFormat::i32:
        case SampleFormat::u8:
        case SampleFormat::u16:
        case SampleFormat::f32:
        case SampleFormat::f64: return true;
        default: return false;
    }
}

bool convert_loopback_buffer(SampleFormat format, std::span<const std::uint8_t> in, std::uint16_t device_channels,
                             std::uint16_t kept, float target, float& last, std::string& out) {
    switch (format) {
        case SampleFormat::i16: convert<SampleFormat::i16>(in, device_channels, kept, target, last, out); return true;
        case SampleFormat::i32: convert<SampleFormat::i32>(in, device_channels, kept, target, last, out); return true;
        case SampleFormat::u8: convert<SampleFormat::u8>(in, device_channels, kept, target, last, out); return true;
        case SampleFormat::u16: convert<SampleFormat::u16>(in, device_channels, kept, target, last, out); return true;
        case SampleFormat::f32: convert<SampleFormat::f32>(in, device_channels, kept, target, last, out); return true;
        case SampleFormat::f64: convert<SampleFormat::f64>(in, device_channels, kept, target, last, out); return true;
        default: return false;
    }
}

}  // namespace vl
