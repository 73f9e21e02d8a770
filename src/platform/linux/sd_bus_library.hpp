// sd-bus's functions that the media backend uses, from libsystemd opened at
// its first dial of the session bus: a run whose media port is simulated
// does not map libsystemd and what it depends on. A library that cannot be
// opened is a session bus that cannot be reached.
#pragma once

#include <expected>
#include <string>

#include <systemd/sd-bus.h>

namespace vl {

struct SdBusLibrary {
    decltype(&::sd_bus_add_match) add_match;
    decltype(&::sd_bus_call_method) call_method;
    decltype(&::sd_bus_error_free) error_free;
    decltype(&::sd_bus_flush_close_unref) flush_close_unref;
    decltype(&::sd_bus_get_property) get_property;
    decltype(&::sd_bus_get_property_string) get_property_string;
    decltype(&::sd_bus_get_property_trivial) get_property_trivial;
    decltype(&::sd_bus_is_open) is_open;
    decltype(&::sd_bus_list_names) list_names;
    decltype(&::sd_bus_message_enter_container) message_enter_container;
    decltype(&::sd_bus_message_exit_container) message_exit_container;
    decltype(&::sd_bus_message_get_sender) message_get_sender;
    decltype(&::sd_bus_message_peek_type) message_peek_type;
    decltype(&::sd_bus_message_read) message_read;
    decltype(&::sd_bus_message_read_strv) message_read_strv;
    decltype(&::sd_bus_message_skip) message_skip;
    decltype(&::sd_bus_message_unref) message_unref;
    decltype(&::sd_bus_open_user) open_user;
    decltype(&::sd_bus_process) process;
    decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout;
    decltype(&::sd_bus_slot_unref) slot_unref;
};

// The library, or why it cannot be loaded.
std::expected<const SdBusLibrary*, std::string> sd_bus_library();

// The library, for code that runs only on a bus connection, which exists
// only once sd_bus_library() has given it.
const SdBusLibrary& sdbus();

}  // namespace vl
