// The state of a backend whose service (a sound server, a session bus) may be
// missing at start-up and appear later, or go and come back: the backend tries
// again on each use, and this logs the first failure (and the first after the
// service was there) and, once, each time the service is reached again.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "util/log.hpp"

namespace vl {

class ServiceAttachment {
public:
    // `missing_text` starts the warning ("master volume is unavailable"),
    // `attached_text` is the line when the service is reached after a failure.
    ServiceAttachment(std::string category, std::string missing_text, std::string attached_text)
        : category_(std::move(category)), missing_text_(std::move(missing_text)),
          attached_text_(std::move(attached_text)) {}

    void note_reached() {
        std::lock_guard guard(lock_);
        if (state_ == State::missing) log_line("info", category_, attached_text_);
        state_ = State::reached;
    }

    void note_missing(std::string_view reason) {
        std::lock_guard guard(lock_);
        if (state_ != State::missing) log_line("warn", category_, missing_text_ + ": " + std::string(reason));
        state_ = State::missing;
    }

    // The outcome of one attempt, noted; passed through.
    template <class Result>
    Result& note(Result& result) {
        if (result) {
            note_reached();
        } else {
            note_missing(result.error());
        }
        return result;
    }

private:
    enum class State { unknown, reached, missing };

    std::string category_;
    std::string missing_text_;
    std::string attached_text_;
    std::mutex lock_;
    State state_ = State::unknown;
};

}  // namespace vl
