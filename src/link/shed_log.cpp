#include "link/shed_log.hpp"

#include <utility>

#include "util/log.hpp"

namespace vl {

namespace {
constexpr std::chrono::milliseconds kShedLogWindow{1000};
}

ShedLog::ShedLog(boost::asio::any_io_executor executor, std::string category, std::string what)
    : category_(std::move(category)),
      what_(std::move(what)),
      tally_(std::make_shared<Tally>()),
      notice_(std::move(executor), kShedLogWindow, [this] { write_line(); }) {}

void ShedLog::note(std::string_view address) {
    {
        std::lock_guard guard(tally_->lock);
        ++tally_->count;
        tally_->last_address = address;
    }
    notice_.poke();
}

void ShedLog::write_line() {
    std::size_t count;
    std::string address;
    {
        std::lock_guard guard(tally_->lock);
        count = std::exchange(tally_->count, 0);
        address = std::move(tally_->last_address);
    }
    if (count == 0) return;
    log_line("warn", category_, what_ + ": " + std::to_string(count) + ", the last from " + address);
}

}  // namespace vl
