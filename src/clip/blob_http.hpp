// The HTTP/1.1 handler of blob transfers on the WebSocket port, one request
// per connection: a GET of "/blob/<id>" downloads what a "clip_data" reply
// listed, a PUT to it uploads what a "clip_ready" reply accepted (an image
// onto the clipboard, a file into the received-files folder and onto the
// clipboard as a file list).
#pragma once

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "link/blob_socket.hpp"

namespace vl {

struct App;

// The whole request head must come within this time, however it trickles.
inline constexpr std::chrono::seconds kHeadDeadline{10};

// At start-up, before the server takes uploads: removes the part files
// that uploads of an earlier run left in the received-files folders.
void remove_stale_part_files(App& app);

// Serves the connection from its first byte and shuts it down. The
// connection leaves the pending ones once its head is read (or has failed).
boost::asio::awaitable<void> serve_blob_request(App& app, BlobSocket blob);

}  // namespace vl
