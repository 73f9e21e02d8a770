#include "platform/linux/pulse_library.hpp"

#include "platform/shared_library.hpp"

namespace vl {
namespace {

// The soname of the ABI that <pulse/pulseaudio.h> describes.
constexpr const char* kPulseSoname = "libpulse.so.0";

std::expected<PulseLibrary, std::string> load_pulse() {
    return open_library_table<PulseLibrary>(kPulseSoname, [](SharedLibrary& lib, PulseLibrary& t) {
        return lib.bind(t.context_connect, "pa_context_connect") &&
               lib.bind(t.context_disconnect, "pa_context_disconnect") &&
               lib.bind(t.context_errno, "pa_context_errno") &&
               lib.bind(t.context_get_server_info, "pa_context_get_server_info") &&
               lib.bind(t.context_get_server_protocol_version, "pa_context_get_server_protocol_version") &&
               lib.bind(t.context_get_sink_info_by_name, "pa_context_get_sink_info_by_name") &&
               lib.bind(t.context_get_sink_input_info, "pa_context_get_sink_input_info") &&
               lib.bind(t.context_get_sink_input_info_list, "pa_context_get_sink_input_info_list") &&
               lib.bind(t.context_get_state, "pa_context_get_state") &&
               lib.bind(t.context_new, "pa_context_new") &&
               lib.bind(t.context_set_sink_mute_by_name, "pa_context_set_sink_mute_by_name") &&
               lib.bind(t.context_set_sink_volume_by_name, "pa_context_set_sink_volume_by_name") &&
               lib.bind(t.context_set_state_callback, "pa_context_set_state_callback") &&
               lib.bind(t.context_set_subscribe_callback, "pa_context_set_subscribe_callback") &&
               lib.bind(t.context_subscribe, "pa_context_subscribe") &&
               lib.bind(t.context_unref, "pa_context_unref") &&
               lib.bind(t.cvolume_max, "pa_cvolume_max") &&
               lib.bind(t.cvolume_scale, "pa_cvolume_scale") &&
               lib.bind(t.cvolume_set, "pa_cvolume_set") &&
               lib.bind(t.frame_size, "pa_frame_size") &&
               lib.bind(t.mainloop_dispatch, "pa_mainloop_dispatch") &&
               lib.bind(t.mainloop_free, "pa_mainloop_free") &&
               lib.bind(t.mainloop_get_api, "pa_mainloop_get_api") &&
               lib.bind(t.mainloop_new, "pa_mainloop_new") &&
               lib.bind(t.mainloop_poll, "pa_mainloop_poll") &&
               lib.bind(t.mainloop_prepare, "pa_mainloop_prepare") &&
               lib.bind(t.operation_get_state, "pa_operation_get_state") &&
               lib.bind(t.operation_set_state_callback, "pa_operation_set_state_callback") &&
               lib.bind(t.operation_unref, "pa_operation_unref") &&
               lib.bind(t.proplist_gets, "pa_proplist_gets") &&
               lib.bind(t.sample_spec_valid, "pa_sample_spec_valid") &&
               lib.bind(t.stream_connect_record, "pa_stream_connect_record") &&
               lib.bind(t.stream_disconnect, "pa_stream_disconnect") &&
               lib.bind(t.stream_drop, "pa_stream_drop") &&
               lib.bind(t.stream_get_state, "pa_stream_get_state") &&
               lib.bind(t.stream_new, "pa_stream_new") &&
               lib.bind(t.stream_peek, "pa_stream_peek") &&
               lib.bind(t.stream_readable_size, "pa_stream_readable_size") &&
               lib.bind(t.stream_set_monitor_stream, "pa_stream_set_monitor_stream") &&
               lib.bind(t.stream_set_overflow_callback, "pa_stream_set_overflow_callback") &&
               lib.bind(t.stream_set_read_callback, "pa_stream_set_read_callback") &&
               lib.bind(t.stream_set_state_callback, "pa_stream_set_state_callback") &&
               lib.bind(t.stream_unref, "pa_stream_unref") &&
               lib.bind(t.strerror, "pa_strerror") &&
               lib.bind(t.sw_volume_to_dB, "pa_sw_volume_to_dB") &&
               lib.bind(t.threaded_mainloop_free, "pa_threaded_mainloop_free") &&
               lib.bind(t.threaded_mainloop_get_api, "pa_threaded_mainloop_get_api") &&
               lib.bind(t.threaded_mainloop_lock, "pa_threaded_mainloop_lock") &&
               lib.bind(t.threaded_mainloop_new, "pa_threaded_mainloop_new") &&
               lib.bind(t.threaded_mainloop_signal, "pa_threaded_mainloop_signal") &&
               lib.bind(t.threaded_mainloop_start, "pa_threaded_mainloop_start") &&
               lib.bind(t.threaded_mainloop_stop, "pa_threaded_mainloop_stop") &&
               lib.bind(t.threaded_mainloop_unlock, "pa_threaded_mainloop_unlock") &&
               lib.bind(t.threaded_mainloop_wait, "pa_threaded_mainloop_wait");
    });
}

const std::expected<PulseLibrary, std::string>& loaded() {
    static const auto library = load_pulse();
    return library;
}

}  // namespace

std::expected<const PulseLibrary*, std::string> pulse_library() { return kept_table(loaded()); }

const PulseLibrary& pulse() { return *loaded(); }

}  // namespace vl
