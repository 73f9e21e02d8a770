// The rate-limited log of capture errors: every error is counted, at most one
// line a second is written, and each line carries the running count.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

class CaptureErrorLog {
public:
    using Instant = std::chrono::steady_clock::time_point;

    // A new capture counts from 0 again.
    void reset_count() { count_.store(0); }
    std::uint64_t counted() const { return count_.load(); }

    // Counts one error at `now`; the line to log when this second has none yet.
    std::optional<std::string> count(std::string_view text, Instant now);

private:
    std::uint64_t second_of(Instant now);

    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> last_logged_second_{std::numeric_limits<std::uint64_t>::max()};
    std::once_flag origin_once_;
    Instant origin_{};
};

// Counts the error and logs "capture error: {text} ({n} so far)" at level
// error, category audio, when no line was logged in this second.
void log_capture_error(CaptureErrorLog& log, std::string_view text);

// The glitch watch over the default output: discontinuities are counted per
// one-second window (the first packet after opening never counts); three
// windows in a row with at least 20 of them give a warning, at most one
// every 30 s.
class GlitchWindow {
public:
    using Instant = std::chrono::steady_clock::time_point;

    explicit GlitchWindow(Instant opened) : window_start_(opened) {}

    void on_packet(bool discontinuity);
    // Called when no packet is left: closes the window when a second has
    // passed; the window's gap count when a warning is due now.
    std::optional<std::uint32_t> after_drain(Instant now);

private:
    Instant window_start_;
    std::optional<Instant> last_warning_;
    std::uint32_t gaps_ = 0;
    std::uint32_t bad_windows_ = 0;
    bool packet_seen_ = false;
};

// The warning text for `gaps` discontinuities a second on the output of
// `component` (the sound system that plays to it).
std::string glitch_warning_text(std::string_view component, std::uint32_t gaps);

}  // namespace vl
