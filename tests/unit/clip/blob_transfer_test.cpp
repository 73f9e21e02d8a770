// A blob's body against a real peer on a loopback connection: a plain
// blocking socket on the test's side, the transfer on a strand of its own
// io_context on the other (as a connection task runs). The stall limit is
// shortened so that a stalled peer is found within a fraction of a second.
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "clip/blob_transfer.hpp"
#include "temp_dir.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kLimit = 300ms;
constexpr std::string_view kHead = "HEAD\r\n\r\n";

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

class BlobTransfer : public ::testing::Test {
protected:
    ~BlobTransfer() override {
        if (peer_ >= 0) ::close(peer_);
        io_.stop();
        runner_.join();
    }

    // Connects the peer; small buffers make a peer that stops reading stall
    // the sender after little data.
    void connect(bool small_buffers = false) {
        tcp::acceptor acceptor(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        peer_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(peer_, 0);
        int size = 16384;
        if (small_buffers) ::setsockopt(peer_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        auto address = acceptor.local_endpoint();
        ASSERT_EQ(::connect(peer_, address.data(), static_cast<socklen_t>(address.size())), 0);
        acceptor.accept(socket_);
        if (small_buffers) socket_.set_option(asio::socket_base::send_buffer_size(size));
    }

    std::future<TransferResult> start(std::function<asio::awaitable<TransferResult>(tcp::socket&)> transfer) {
        return asio::co_spawn(strand_, transfer(socket_), asio::use_future);
    }

    // Waits for the transfer's end and closes its side, as the handler does.
    TransferResult finish(std::future<TransferResult>& result) {
        EXPECT_EQ(result.wait_for(10s), std::future_status::ready);
        TransferResult value = result.get();
        std::promise<void> closed;
        asio::post(strand_, [&] {
            socket_.close();
            closed.set_value();
        });
        closed.get_future().wait();
        return value;
    }

    // What the peer reads until the other side closes, pausing between reads.
    std::string read_to_end(std::chrono::milliseconds pause = 0ms) {
        std::string got;
        char piece[65536];
        for (;;) {
            ssize_t n = ::recv(peer_, piece, sizeof piece, 0);
            if (n <= 0) return got;
            got.append(piece, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(pause);
        }
    }

    void send_peer(std::string_view bytes) {
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    asio::io_context io_;
    asio::strand<asio::io_context::executor_type> strand_ = asio::make_strand(io_);
    tcp::socket socket_{strand_};
    int peer_ = -1;

private:
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    std::thread runner_{[this] { io_.run(); }};
};

// The length read at open bounds the download: a file that grew since is
// cut to it and the download is complete; one that shrank sends what it
// still has and fails, so that it is never taken for complete.
TEST_F(BlobTransfer, AFileSendsTheLengthReadAtOpenWhateverItBecomes) {
    struct Case {
        const char* what;
        std::size_t now;  // the file's size by the time it is sent
        bool whole;
    };
    constexpr std::size_t kOpened = 3 << 20;
    for (const Case& c : {Case{"grown", kOpened + (1 << 20), true}, Case{"shrunk", kOpened / 2 + 5, false},
                          Case{"unchanged", kOpened, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string content = pattern(std::max(kOpened, c.now));
        std::string path = (dir.path() / "blob.bin").string();
        int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, content.data(), kOpened), static_cast<ssize_t>(kOpened));
        if (c.now > kOpened) {
            ASSERT_EQ(::write(file, content.data() + kOpened, c.now - kOpened), static_cast<ssize_t>(c.now - kOpened));
        } else {
            ASSERT_EQ(::ftruncate(file, static_cast<off_t>(c.now)), 0);
        }
        connect();
        auto result = start([&](tcp::socket& s) { return send_file(s, kHead, file, kOpened, kLimit); });
        std::thread closer([&] {
            auto sent = finish(result);
            EXPECT_EQ(bool(sent), c.whole);
            if (!sent) {
                EXPECT_EQ(sent.error().status, 500);
                EXPECT_EQ(sent.error().message, "the file ended before its announced length");
            }
        });
        std::string got = read_to_end();
        closer.join();
        std::size_t body = std::min(kOpened, c.now);
        ASSERT_EQ(got.size(), kHead.size() + body);
        EXPECT_TRUE(got.starts_with(kHead));
        EXPECT_TRUE(got.substr(kHead.size()) == std::string_view(content).substr(0, body));
        ::close(file);
        ::close(peer_);
        peer_ = -1;
    }
}

// A body of no bytes leaves its head nothing to wait for: once the transfer
// is done, the head is on its way, not held in the send queue for a body.
TEST_F(BlobTransfer, AnEmptyBodyLeavesItsHeadUnheld) {
    TempDir dir;
    std::string path = (dir.path() / "empty.bin").string();
    int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    for (bool from_file : {true, false}) {
        SCOPED_TRACE(from_file ? "file" : "bytes");
        connect();
        auto result = start([&](tcp::socket& s) {
            return from_file ? send_file(s, kHead, file, 0, kLimit) : send_bytes(s, kHead, "", kLimit);
        });
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
        int unsent = -1;
        ASSERT_EQ(::ioctl(socket_.native_handle(), SIOCOUTQNSD, &unsent), 0);
        EXPECT_EQ(unsent, 0);
        EXPECT_TRUE(finish(result));
        EXPECT_EQ(read_to_end(), kHead);
        ::close(peer_);
        peer_ = -1;
    }
    ::close(file);
}

// No byte taken for the stall limit ends a download; a peer that reads
// slowly, but within the limit each time, gets it whole however long that
// takes in all.
TEST_F(BlobTransfer, ADownloadEndsOnlyWhenThePeerStopsTakingBytes) {
    const std::string bytes = pattern(256 << 10);
    for (bool reads : {false, true}) {
        SCOPED_TRACE(reads ? "slow reader" : "stopped reader");
        connect(true);
        auto began = std::chrono::steady_clock::now();
        auto result = start([&](tcp::socket& s) { return send_bytes(s, kHead, bytes, kLimit); });
        if (!reads) {
            auto sent = finish(result);
            ASSERT_FALSE(sent);
            EXPECT_EQ(sent.error().status, 408);
            EXPECT_EQ(sent.error().message, "timeout");
            EXPECT_LT(read_to_end().size(), kHead.size() + bytes.size());
        } else {
            std::thread closer([&] { EXPECT_TRUE(finish(result)); });
            std::string got = read_to_end(kLimit / 5);
            closer.join();
            EXPECT_GT(std::chrono::steady_clock::now() - began, kLimit);
            EXPECT_EQ(got.size(), kHead.size() + bytes.size());
        }
        ::close(peer_);
        peer_ = -1;
    }
}

TEST_F(BlobTransfer, AnUploadTakesExactlyItsLengthAndEndsOnlyOnASilenceOfTheLimit) {
    struct Case {
        const char* what;
        std::string early;
        std::vector<std::string> drips;  // sent a fifth of the limit apart
        bool close_after;
        int status;  // 0: received whole
        std::string message;
    };
    const std::vector<Case> cases{
        {"trickle longer than the limit", "ab", {"c", "d", "e", "f", "g", "h", "i", "j"}, false, 0, ""},
        {"early bytes beyond the length", "abcdefghijXYZ", {}, false, 0, ""},
        {"bytes after the body stay unread", "", {"abcdefghijXYZ"}, false, 0, ""},
        {"silence", "ab", {"c"}, false, 408, "timeout"},
        {"closed", "ab", {"c"}, true, 400, "closed early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        std::string sunk;
        BodySink sink = [&sunk](std::string_view piece) {
            sunk.append(piece);
            return std::expected<void, std::string>{};
        };
        auto result = start([&](tcp::socket& s) { return receive_body(s, c.early, 10, sink, kLimit); });
        for (const std::string& drip : c.drips) {
            std::this_thread::sleep_for(kLimit / 5);
            send_peer(drip);
        }
        if (c.close_after) ::shutdown(peer_, SHUT_WR);
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
        if (c.drips.size() == 1 && c.status == 0) {
            // What follows the body is still there for whoever reads next.
            std::string after(4, '\0');
            EXPECT_EQ(::recv(socket_.native_handle(), after.data(), after.size(), MSG_DONTWAIT), 3);
            EXPECT_EQ(after.substr(0, 3), "XYZ");
        }
        auto received = finish(result);
        if (c.status == 0) {
            EXPECT_TRUE(received) << received.error().message;
            EXPECT_EQ(sunk, "abcdefghij");
        } else {
            ASSERT_FALSE(received);
            EXPECT_EQ(received.error().status, c.status);
            EXPECT_EQ(received.error().message, c.message);
            EXPECT_EQ(sunk, "abc");
        }
        ::close(peer_);
        peer_ = -1;
    }
}

}  // namespace
}  // namespace vl
