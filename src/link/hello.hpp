// The greeting every pad receives first, and the protocol it announces.
#pragma once

#include <string>
#include <string_view>

#include "util/json.hpp"

namespace vl {

inline constexpr int PROTOCOL_VERSION = 5;
inline constexpr int MIN_CLIENT_PROTOCOL = 1;
// The application version as pads know it.
inline constexpr std::string_view kHelloVersion = "26.11.2622";
// Pads branch on this value; it stays "windows" on every PC.
inline constexpr std::string_view kHelloOs = "windows";

// {"minClientProtocol", "name", "os", "protocol", "version"}.
Json hello_payload(std::string_view pc_name);

}  // namespace vl
