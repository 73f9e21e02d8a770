// libpulse's functions that the volume and capture backends use, from the
// library opened at their first connection: a run whose sound ports are
// simulated, or that never reaches the sound server, does not map libpulse
// and the thirty-odd libraries it depends on. A library that cannot be
// opened is a sound server that cannot be reached.
#pragma once

#include <expected>
#include <string>

#include <pulse/pulseaudio.h>

namespace vl {

struct PulseLibrary {
    decltype(&::pa_context_connect) context_connect;
    decltype(&::pa_context_disconnect) context_disconnect;
    decltype(&::pa_context_errno) context_errno;
    decltype(&::pa_context_get_server_info) context_get_server_info;
    decltype(&::pa_context_get_server_protocol_version) context_get_server_protocol_version;
    decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name;
    decltype(&::pa_context_get_sink_input_info) context_get_sink_input_info;
    decltype(&::pa_context_get_sink_input_info_list) context_get_sink_input_info_list;
    decltype(&::pa_context_get_state) context_get_state;
    decltype(&::pa_context_new) context_new;
    decltype(&::pa_context_set_sink_mute_by_name) context_set_sink_mute_by_name;
    decltype(&::pa_context_set_sink_volume_by_name) context_set_sink_volume_by_name;
    decltype(&::pa_context_set_state_callback) context_set_state_callback;
    decltype(&::pa_context_set_subscribe_callback) context_set_subscribe_callback;
    decltype(&::pa_context_subscribe) context_subscribe;
    decltype(&::pa_context_unref) context_unref;
    decltype(&::pa_cvolume_max) cvolume_max;
    decltype(&::pa_cvolume_scale) cvolume_scale;
    decltype(&::pa_cvolume_set) cvolume_set;
    decltype(&::pa_frame_size) frame_size;
    decltype(&::pa_mainloop_dispatch) mainloop_dispatch;
    decltype(&::pa_mainloop_free) mainloop_free;
    decltype(&::pa_mainloop_get_api) mainloop_get_api;
    decltype(&::pa_mainloop_new) mainloop_new;
    decltype(&::pa_mainloop_poll) mainloop_poll;
    decltype(&::pa_mainloop_prepare) mainloop_prepare;
    decltype(&::pa_operation_get_state) operation_get_state;
    decltype(&::pa_operation_set_state_callback) operation_set_state_callback;
    decltype(&::pa_operation_unref) operation_unref;
    decltype(&::pa_proplist_gets) proplist_gets;
    decltype(&::pa_sample_spec_valid) sample_spec_valid;
    decltype(&::pa_stream_connect_record) stream_connect_record;
    decltype(&::pa_stream_disconnect) stream_disconnect;
    decltype(&::pa_stream_drop) stream_drop;
    decltype(&::pa_stream_get_state) stream_get_state;
    decltype(&::pa_stream_new) stream_new;
    decltype(&::pa_stream_peek) stream_peek;
    decltype(&::pa_stream_readable_size) stream_readable_size;
    decltype(&::pa_stream_set_monitor_stream) stream_set_monitor_stream;
    decltype(&::pa_stream_set_overflow_callback) stream_set_overflow_callback;
    decltype(&::pa_stream_set_read_callback) stream_set_read_callback;
    decltype(&::pa_stream_set_state_callback) stream_set_state_callback;
    decltype(&::pa_stream_unref) stream_unref;
    decltype(&::pa_strerror) strerror;
    decltype(&::pa_sw_volume_to_dB) sw_volume_to_dB;
    decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free;
    decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
    decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock;
    decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new;
    decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal;
    decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start;
    decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop;
    decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
    decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait;
};

// The library, or why it cannot be loaded.
std::expected<const PulseLibrary*, std::string> pulse_library();

// The library, for code that runs only on a connection to the sound server,
// which exists only once pulse_library() has given it.
const PulseLibrary& pulse();

}  // namespace vl
