// A connection handed whole to the blob transfer handler: nothing has been
// read from it, and it still counts among the pending connections until
// its request head is complete (the handler releases `pending` then).
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "link/pending_connections.hpp"

namespace vl {

struct BlobSocket {
    boost::asio::ip::tcp::socket socket;
    // Declared after the socket, so that it is released before the socket
    // closes the descriptor that an eviction shuts down.
    PendingTicket pending;
};

}  // namespace vl
