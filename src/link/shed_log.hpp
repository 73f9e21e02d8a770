// The log line of work shed to keep a bound (connections evicted or
// refused): the first at once, and the ones that follow within a second
// folded into one more line, so that a flood costs a few lines, not one per
// connection. Safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "link/coalesced_notice.hpp"

namespace vl {

class ShedLog {
public:
    // Lines read "<what>: <count>, the last from <address>", at level warn.
    ShedLog(boost::asio::any_io_executor executor, std::string category, std::string what);

    void note(std::string_view address);

private:
    struct Tally {
        std::mutex lock;
        std::size_t count = 0;
        std::string last_address;
    };
    void write_line();

    std::string category_;
    std::string what_;
    std::shared_ptr<Tally> tally_;
    CoalescedNotice notice_;
};

}  // namespace vl
