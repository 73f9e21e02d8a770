// The pad connection's stream type.
#pragma once

#include "platform/beast_net.hpp"

namespace vl {

using WsStream = websocket::stream<beast::tcp_stream>;

}  // namespace vl
