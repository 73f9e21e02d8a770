#include "audio/relay_error_write.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "audio/relay_wire.hpp"

namespace vl {

namespace asio = boost::asio;

asio::awaitable<boost::system::error_code> write_relay_error(asio::ip::tcp::socket& connection,
                                                             std::string_view text) {
    RelayErrorFrame frame = relay_error_frame(text);
    const asio::const_buffer pieces[] = {asio::buffer(frame.magic), asio::buffer(frame.length),
                                         asio::buffer(frame.text.data(), frame.text.size())};
    for (const auto& piece : pieces) {
        boost::system::error_code ec;
        co_await asio::async_write(connection, piece, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return ec;
    }
    co_return boost::system::error_code{};
}

}  // namespace vl
