#include "audio/opus_encoder.hpp"

#include <cstdlib>
#include <cstring>

#include <opus/opus.h>

#include "util/shared_library.hpp"

namespace vl {
namespace {

// libopus's encoder functions, from the library opened by the first Opus
// session: a run that relays no Opus does not map it. A library that cannot
// be opened is an encoder that cannot be created.
struct OpusLibrary {
    decltype(&::opus_encoder_create) encoder_create;
    decltype(&::opus_encoder_destroy) encoder_destroy;
    decltype(&::opus_encoder_get_size) encoder_get_size;
    decltype(&::opus_encoder_ctl) encoder_ctl;
    decltype(&::opus_encode) encode;
};

// The soname of the ABI that <opus/opus.h> describes (stable since 1.0).
constexpr const char* kOpusSoname = "libopus.so.0";

const std::expected<OpusLibrary, std::string>& loaded() {
    static const auto library = open_library_table<OpusLibrary>(kOpusSoname, [](SharedLibrary& lib, OpusLibrary& t) {
        return lib.bind(t.encoder_create, "opus_encoder_create") &&
               lib.bind(t.encoder_destroy, "opus_encoder_destroy") &&
               lib.bind(t.encoder_get_size, "opus_encoder_get_size") && lib.bind(t.encoder_ctl, "opus_encoder_ctl") &&
               lib.bind(t.encode, "opus_encode");
    });
    return library;
}

// For an encoder that exists, which only create() makes once the library is open.
const OpusLibrary& opus() { return *loaded(); }

}  // namespace

static_assert(kOpusSetBitrate == OPUS_SET_BITRATE_REQUEST);
static_assert(kOpusSetComplexity == OPUS_SET_COMPLEXITY_REQUEST);
static_assert(kOpusSetInbandFec == OPUS_SET_INBAND_FEC_REQUEST);
static_assert(kOpusSetPacketLossPerc == OPUS_SET_PACKET_LOSS_PERC_REQUEST);
static_assert(kOpusSetForceChannels == OPUS_SET_FORCE_CHANNELS_REQUEST);
static_assert(kOpusAuto == OPUS_AUTO);

bool opus_encodes_rate(std::uint32_t sampleRate) {
    switch (sampleRate) {
        case 8000:
        case 12000:
        case 16000:
        case 24000:
        case 48000: return true;
        default: return false;
    }
}

void RelayOpusEncoder::Destroy::operator()(OpusEncoder* encoder) const { opus().encoder_destroy(encoder); }

std::expected<RelayOpusEncoder, std::string> RelayOpusEncoder::create(std::uint32_t sampleRate,
                                                                      std::uint8_t channels) {
    auto library = kept_table(loaded());
    if (!library) return std::unexpected(library.error());
    int error = OPUS_OK;
    OpusEncoder* encoder =
        (*library)->encoder_create(static_cast<opus_int32>(sampleRate), channels, OPUS_APPLICATION_AUDIO, &error);
    if (encoder == nullptr || error != OPUS_OK) {
        if (encoder != nullptr) (*library)->encoder_destroy(encoder);
        return std::unexpected("opus_encoder_create failed (" + std::to_string(error != OPUS_OK ? error : OPUS_ALLOC_FAIL) + ")");
    }
    return RelayOpusEncoder(encoder, channels);
}

std::expected<RelayOpusEncoder, int> RelayOpusEncoder::copy() const {
    int size = opus().encoder_get_size(channels_);
    if (size <= 0) return std::unexpected(OPUS_BAD_ARG);
    // opus_encoder_destroy frees what opus_encoder_create took with malloc.
    auto* encoder = static_cast<OpusEncoder*>(std::malloc(static_cast<std::size_t>(size)));
    if (encoder == nullptr) return std::unexpected(OPUS_ALLOC_FAIL);
    std::memcpy(encoder, encoder_.get(), static_cast<std::size_t>(size));
    return RelayOpusEncoder(encoder, channels_);
}

void RelayOpusEncoder::apply_opus_settings(const OpusPreset& preset, std::uint8_t loss) {
    for (const OpusControl& control : opus_settings_requests(preset, channels_, loss)) {
        (void)opus().encoder_ctl(encoder_.get(), control.request, static_cast<opus_int32>(control.value));
    }
}

void RelayOpusEncoder::set_complexity(std::uint8_t complexity) {
    (void)opus().encoder_ctl(encoder_.get(), OPUS_SET_COMPLEXITY_REQUEST, static_cast<opus_int32>(complexity));
}

std::expected<std::size_t, std::string> RelayOpusEncoder::encode(std::span<const std::int16_t> frame,
                                                                 std::span<std::uint8_t> out) {
    int per_channel = static_cast<int>(frame.size() / channels_);
    opus_int32 result = opus().encode(encoder_.get(), frame.data(), per_channel, out.data(),
                                    static_cast<opus_int32>(out.size()));
    if (result < 0) return std::unexpected("opus_encode failed (" + std::to_string(result) + ")");
    return static_cast<std::size_t>(result);
}

}  // namespace vl
