#include "platform/linux/gst_sound.hpp"

#include <gst/gst.h>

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

std::uint32_t error_code(const GError* error) {
    if (error == nullptr) return kStateChangeFailed;
    auto code = static_cast<std::uint32_t>(error->code < 0 ? 0 : error->code);
    if (error->domain == GST_CORE_ERROR) return 100 + code;
    if (error->domain == GST_LIBRARY_ERROR) return 200 + code;
    if (error->domain == GST_RESOURCE_ERROR) return 300 + code;
    if (error->domain == GST_STREAM_ERROR) return 400 + code;
    return kOtherDomain;
}

std::uint32_t code_of_message(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::uint32_t code = error_code(error);
    if (error) g_error_free(error);
    return code;
}

// Waits for one of `types` (or an error) on the element's bus: 0 for one of
// them, the error's code, or `timeout_code` when nothing came in time.
std::uint32_t wait_on_bus(GstElement* element, GstMessageType types, GstClockTime limit, std::uint32_t timeout_code) {
    GstBus* bus = gst_element_get_bus(element);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, limit, static_cast<GstMessageType>(types | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (message == nullptr) return timeout_code;
    std::uint32_t code = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR ? code_of_message(message) : 0;
    gst_message_unref(message);
    return code;
}

void release(GstElement* playbin) {
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
}

std::uint32_t preroll(GstElement* playbin) {
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        return wait_on_bus(playbin, GST_MESSAGE_UNKNOWN, 0, kStateChangeFailed);
    }
    if (auto code = wait_on_bus(playbin, GST_MESSAGE_ASYNC_DONE, kOpenLimit, kOpenTimedOut); code != 0) return code;
    gint audio_streams = 0;
    g_object_get(playbin, "n-audio", &audio_streams, nullptr);
    return audio_streams > 0 ? 0u : std::uint32_t{kNoAudio};
}

}  // namespace

std::unique_ptr<GstSound> GstSound::create_if_available() {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return nullptr;
    GstElementFactory* factory = gst_element_factory_find("playbin");
    if (factory == nullptr) return nullptr;
    gst_object_unref(factory);
    return std::unique_ptr<GstSound>(new GstSound());
}

GstSound::~GstSound() {
    for (auto& [alias, playbin] : open_) release(playbin);
}

std::uint32_t GstSound::open(const std::string& alias, const std::string& path) {
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (uri == nullptr) return kBadPath;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (playbin == nullptr) {
        g_free(uri);
        return kNoPlaybin;
    }
    g_object_set(playbin, "uri", uri, "flags", kPlayAudioOnly, nullptr);
    g_free(uri);
    if (auto code = preroll(playbin); code != 0) {
        release(playbin);
        return code;
    }
    std::lock_guard guard(mutex_);
    if (auto [at, inserted] = open_.try_emplace(alias, playbin); !inserted) {
        release(at->second);
        at->second = playbin;
    }
    return 0;
}

std::uint32_t GstSound::play_wait(const std::string& alias) {
    GstElement* playbin = find(alias);
    if (playbin == nullptr) return kUnknownAlias;
    if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return wait_on_bus(playbin, GST_MESSAGE_UNKNOWN, 0, kStateChangeFailed);
    }
    return wait_on_bus(playbin, GST_MESSAGE_EOS, GST_CLOCK_TIME_NONE, kStateChangeFailed);
}

std::uint32_t GstSound::close(const std::string& alias) {
    GstElement* playbin = take(alias);
    if (playbin == nullptr) return kUnknownAlias;
    release(playbin);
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
