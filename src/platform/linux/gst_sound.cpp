#include "platform/linux/gst_sound.hpp"

#include "platform/linux/gst_library.hpp"

namespace vl {
namespace {

enum : std::uint32_t {
    kNoPlaybin = kNoSoundPlayer,
    kBadPath = 2,
    kNoAudio = 3,
    kOpenTimedOut = 4,
    kUnknownAlias = 5,
    kStateChangeFailed = 6,
    kOtherDomain = 900,
};

constexpr GstClockTime kOpenLimit = 30 * GST_SECOND;
constexpr guint kPlayAudioOnly = 0x2;  // playbin's "audio" flag alone: no video, no subtitles

std::uint32_t error_code(const GstLibrary& gst, const GError* error) {
    if (error == nullptr) return kStateChangeFailed;
    auto code = static_cast<std::uint32_t>(error->code < 0 ? 0 : error->code);
    if (error->domain == gst.core_error_quark()) return 100 + code;
    if (error->domain == gst.library_error_quark()) return 200 + code;
    if (error->domain == gst.resource_error_quark()) return 300 + code;
    if (error->domain == gst.stream_error_quark()) return 400 + code;
    return kOtherDomain;
}

std::uint32_t code_of_message(const GstLibrary& gst, GstMessage* message) {
    GError* error = nullptr;
    gst.message_parse_error(message, &error, nullptr);
    std::uint32_t code = error_code(gst, error);
    if (error) gst.error_free(error);
    return code;
}

// Waits for one of `types` (or an error) on the element's bus: 0 for one of
// them, the error's code, or `timeout_code` when nothing came in time.
std::uint32_t wait_on_bus(const GstLibrary& gst, GstElement* element, GstMessageType types, GstClockTime limit,
                          std::uint32_t timeout_code) {
    GstBus* bus = gst.element_get_bus(element);
    GstMessage* message =
        gst.bus_timed_pop_filtered(bus, limit, static_cast<GstMessageType>(types | GST_MESSAGE_ERROR));
    gst.object_unref(bus);
    if (message == nullptr) return timeout_code;
    std::uint32_t code = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR ? code_of_message(gst, message) : 0;
    gst.mini_object_unref(GST_MINI_OBJECT_CAST(message));
    return code;
}

void release(const GstLibrary& gst, GstElement* playbin) {
    gst.element_set_state(playbin, GST_STATE_NULL);
    gst.object_unref(playbin);
}

std::uint32_t preroll(const GstLibrary& gst, GstElement* playbin) {
    if (gst.element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        return wait_on_bus(gst, playbin, GST_MESSAGE_UNKNOWN, 0, kStateChangeFailed);
    }
    if (auto code = wait_on_bus(gst, playbin, GST_MESSAGE_ASYNC_DONE, kOpenLimit, kOpenTimedOut); code != 0) {
        return code;
    }
    gint audio_streams = 0;
    gst.object_get(playbin, "n-audio", &audio_streams, nullptr);
    return audio_streams > 0 ? 0u : std::uint32_t{kNoAudio};
}

}  // namespace

std::unique_ptr<GstSound> GstSound::create_if_available() {
    auto loaded = gst_library();
    if (!loaded) return nullptr;
    const GstLibrary& gst = **loaded;
    if (!gst.init_check(nullptr, nullptr, nullptr)) return nullptr;
    GstElementFactory* factory = gst.element_factory_find("playbin");
    if (factory == nullptr) return nullptr;
    gst.object_unref(factory);
    return std::unique_ptr<GstSound>(new GstSound(gst));
}

GstSound::~GstSound() {
    for (auto& [alias, playbin] : open_) release(gst_, playbin);
}

std::uint32_t GstSound::open(const std::string& alias, const std::string& path) {
    gchar* uri = gst_.filename_to_uri(path.c_str(), nullptr);
    if (uri == nullptr) return kBadPath;
    GstElement* playbin = gst_.element_factory_make("playbin", nullptr);
    if (playbin == nullptr) {
        gst_.free(uri);
        return kNoPlaybin;
    }
    gst_.object_set(playbin, "uri", uri, "flags", kPlayAudioOnly, nullptr);
    gst_.free(uri);
    if (auto code = preroll(gst_, playbin); code != 0) {
        release(gst_, playbin);
        return code;
    }
    std::lock_guard guard(mutex_);
    if (auto [at, inserted] = open_.try_emplace(alias, playbin); !inserted) {
        release(gst_, at->second);
        at->second = playbin;
    }
    return 0;
}

std::uint32_t GstSound::play_wait(const std::string& alias) {
    GstElement* playbin = find(alias);
    if (playbin == nullptr) return kUnknownAlias;
    if (gst_.element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return wait_on_bus(gst_, playbin, GST_MESSAGE_UNKNOWN, 0, kStateChangeFailed);
    }
    return wait_on_bus(gst_, playbin, GST_MESSAGE_EOS, GST_CLOCK_TIME_NONE, kStateChangeFailed);
}

std::uint32_t GstSound::close(const std::string& alias) {
    GstElement* playbin = take(alias);
    if (playbin == nullptr) return kUnknownAlias;
    release(gst_, playbin);
    return 0;
}

GstElement* GstSound::find(const std::string& alias) {
    std::lock_guard guard(mutex_);
    auto found = open_.find(alias);
    return found == open_.end() ? nullptr : found->second;
}

GstElement* GstSound::take(const std::string& alias) {
    std::lock_guard guard(mutex_);
    auto found = open_.find(alias);
    if (found == open_.end()) return nullptr;
    GstElement* playbin = found->second;
    open_.erase(found);
    return playbin;
}

}  // namespace vl
