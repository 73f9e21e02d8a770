// GStreamer's functions (and the few of GLib and GObject beside them) that
// the sound backend uses, from the library opened when that backend is
// chosen: a run whose sounds are simulated, or that never gets there, does
// not map GStreamer, GLib and what they depend on.
#pragma once

#include <expected>
#include <string>

#include <gst/gst.h>

namespace vl {

struct GstLibrary {
    decltype(&::gst_init_check) init_check;
    decltype(&::gst_element_factory_find) element_factory_find;
    decltype(&::gst_element_factory_make) element_factory_make;
    decltype(&::gst_element_get_bus) element_get_bus;
    decltype(&::gst_element_set_state) element_set_state;
    decltype(&::gst_bus_timed_pop_filtered) bus_timed_pop_filtered;
    decltype(&::gst_message_parse_error) message_parse_error;
    decltype(&::gst_mini_object_unref) mini_object_unref;
    decltype(&::gst_object_unref) object_unref;
    decltype(&::gst_filename_to_uri) filename_to_uri;
    decltype(&::gst_core_error_quark) core_error_quark;
    decltype(&::gst_library_error_quark) library_error_quark;
    decltype(&::gst_resource_error_quark) resource_error_quark;
    decltype(&::gst_stream_error_quark) stream_error_quark;
    decltype(&::g_object_get) object_get;
    decltype(&::g_object_set) object_set;
    decltype(&::g_error_free) error_free;
    decltype(&::g_free) free;
};

// The library, or why it cannot be loaded.
std::expected<const GstLibrary*, std::string> gst_library();

}  // namespace vl
