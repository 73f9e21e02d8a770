#include "platform/linux/gst_library.hpp"

#include "platform/shared_library.hpp"

namespace vl {
namespace {

// The soname of the ABI that <gst/gst.h> describes; GLib and GObject come
// with it and are found through it.
constexpr const char* kGstSoname = "libgstreamer-1.0.so.0";

std::expected<GstLibrary, std::string> load_gst() {
    return open_library_table<GstLibrary>(kGstSoname, [](SharedLibrary& lib, GstLibrary& t) {
        return lib.bind(t.init_check, "gst_init_check") &&
               lib.bind(t.element_factory_find, "gst_element_factory_find") &&
               lib.bind(t.element_factory_make, "gst_element_factory_make") &&
               lib.bind(t.element_get_bus, "gst_element_get_bus") &&
               lib.bind(t.element_set_state, "gst_element_set_state") &&
               lib.bind(t.bus_timed_pop_filtered, "gst_bus_timed_pop_filtered") &&
               lib.bind(t.message_parse_error, "gst_message_parse_error") &&
               lib.bind(t.mini_object_unref, "gst_mini_object_unref") &&
               lib.bind(t.object_unref, "gst_object_unref") && lib.bind(t.filename_to_uri, "gst_filename_to_uri") &&
               lib.bind(t.core_error_quark, "gst_core_error_quark") &&
               lib.bind(t.library_error_quark, "gst_library_error_quark") &&
               lib.bind(t.resource_error_quark, "gst_resource_error_quark") &&
               lib.bind(t.stream_error_quark, "gst_stream_error_quark") && lib.bind(t.object_get, "g_object_get") &&
               lib.bind(t.object_set, "g_object_set") && lib.bind(t.error_free, "g_error_free") &&
               lib.bind(t.free, "g_free");
    });
}

}  // namespace

std::expected<const GstLibrary*, std::string> gst_library() {
    static const auto loaded = load_gst();
    return kept_table(loaded);
}

}  // namespace vl
