#include "platform/linux/sd_bus_library.hpp"

#include "platform/shared_library.hpp"

namespace vl {
namespace {

// The soname of the ABI that <systemd/sd-bus.h> describes.
constexpr const char* kSystemdSoname = "libsystemd.so.0";

std::expected<SdBusLibrary, std::string> load_sd_bus() {
    return open_library_table<SdBusLibrary>(kSystemdSoname, [](SharedLibrary& lib, SdBusLibrary& t) {
        return lib.bind(t.add_match, "sd_bus_add_match") &&
               lib.bind(t.call_method, "sd_bus_call_method") &&
               lib.bind(t.error_free, "sd_bus_error_free") &&
               lib.bind(t.flush_close_unref, "sd_bus_flush_close_unref") &&
               lib.bind(t.get_property, "sd_bus_get_property") &&
               lib.bind(t.get_property_string, "sd_bus_get_property_string") &&
               lib.bind(t.get_property_trivial, "sd_bus_get_property_trivial") &&
               lib.bind(t.is_open, "sd_bus_is_open") &&
               lib.bind(t.list_names, "sd_bus_list_names") &&
               lib.bind(t.message_enter_container, "sd_bus_message_enter_container") &&
               lib.bind(t.message_exit_container, "sd_bus_message_exit_container") &&
               lib.bind(t.message_get_sender, "sd_bus_message_get_sender") &&
               lib.bind(t.message_peek_type, "sd_bus_message_peek_type") &&
               lib.bind(t.message_read, "sd_bus_message_read") &&
               lib.bind(t.message_read_strv, "sd_bus_message_read_strv") &&
               lib.bind(t.message_skip, "sd_bus_message_skip") &&
               lib.bind(t.message_unref, "sd_bus_message_unref") &&
               lib.bind(t.open_user, "sd_bus_open_user") &&
               lib.bind(t.process, "sd_bus_process") &&
               lib.bind(t.set_method_call_timeout, "sd_bus_set_method_call_timeout") &&
               lib.bind(t.slot_unref, "sd_bus_slot_unref");
    });
}

const std::expected<SdBusLibrary, std::string>& loaded() {
    static const auto library = load_sd_bus();
    return library;
}

}  // namespace

std::expected<const SdBusLibrary*, std::string> sd_bus_library() { return kept_table(loaded()); }

const SdBusLibrary& sdbus() { return *loaded(); }

}  // namespace vl
