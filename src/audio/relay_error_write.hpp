// Writes the relay's error frame to a client connection.
#pragma once

#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace vl {

// Three successive writes (magic, length, text cut to 65535 bytes); the
// first write error, or success. The caller closes the connection after it.
boost::asio::awaitable<boost::system::error_code> write_relay_error(boost::asio::ip::tcp::socket& connection,
                                                                    std::string_view text);

}  // namespace vl
