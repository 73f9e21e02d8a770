#include "link/hub.hpp"

#include <memory>
#include <utility>

#include <boost/asio/post.hpp>

#include "link/envelope.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

// Runs `fn` on the hub's strand and resumes the caller on its own executor.
template <class Strand, class F>
asio::awaitable<void> on_strand(Strand& strand, F fn) {
    co_await await_on([&strand](auto job) { asio::post(strand, std::move(job)); }, std::move(fn));
}

}  // namespace

asio::awaitable<void> WsHub::install_sender(BroadcastSender sender) {
    co_await on_strand(strand_, [this, &sender] { sender_ = std::move(sender); });
}

asio::awaitable<void> WsHub::broadcast_message(std::string type, Json payload) {
    co_await on_strand(strand_, [this, &type, &payload] {
        if (!sender_) return;
        sender_->send(std::make_shared<const std::string>(encode_ws_message(type, payload)));
    });
}

asio::awaitable<void> WsHub::broadcast_encoded(SharedText text) {
    co_await on_strand(strand_, [this, &text] {
        if (sender_) sender_->send(std::move(text));
    });
}

asio::awaitable<void> WsHub::broadcast_toast(Json payload) {
    co_await broadcast_message("toast", std::move(payload));
}

}  // namespace vl
