// The dashboard server's response type.
#pragma once

#include "platform/beast_net.hpp"

namespace vl {

using DashboardResponse = http::response<http::string_body>;

}  // namespace vl
