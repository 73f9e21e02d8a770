// A connection handed whole to the blob transfer handler: nothing has been
// read from it.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace vl {

struct BlobSocket {
    boost::asio::ip::tcp::socket socket;
};

}  // namespace vl
