#include "audio/relay_session_start.hpp"

namespace vl {

void start_relay_session(App&, boost::asio::ip::tcp::socket connection, boost::asio::ip::tcp::endpoint) {
    boost::system::error_code ignored;
    connection.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    connection.close(ignored);
}

}  // namespace vl
