#include "audio/capture_log.hpp"

#include "util/log.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBadWindowGaps = 20;
constexpr std::uint32_t kBadWindowsBeforeWarning = 3;
constexpr auto kWarningInterval = 30s;

}  // namespace

std::uint64_t CaptureErrorLog::second_of(Instant now) {
    std::call_once(origin_once_, [&] { origin_ = now; });
    auto since = now - origin_;
    if (since < since.zero()) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::optional<std::string> CaptureErrorLog::count(std::string_view text, Instant now) {
    std::uint64_t n = count_.fetch_add(1) + 1;
    std::uint64_t second = second_of(now);
    if (last_logged_second_.exchange(second) == second) return std::nullopt;
    return "capture error: " + std::string(text) + " (" + std::to_string(n) + " so far)";
}

void log_capture_error(CaptureErrorLog& log, std::string_view text) {
    if (auto line = log.count(text, std::chrono::steady_clock::now())) log_line("error", "audio", std::move(*line));
}

void GlitchWindow::on_packet(bool discontinuity) {
    if (packet_seen_ && discontinuity) ++gaps_;
    packet_seen_ = true;
}

std::optional<std::uint32_t> GlitchWindow::after_drain(Instant now) {
    if (now - window_start_ < 1s) return std::nullopt;
    std::uint32_t count = gaps_;
    gaps_ = 0;
    window_start_ = now;
    bad_windows_ = count >= kBadWindowGaps ? bad_windows_ + 1 : 0;
    if (bad_windows_ < kBadWindowsBeforeWarning) return std::nullopt;
    if (last_warning_ && now - *last_warning_ < kWarningInterval) return std::nullopt;
    last_warning_ = now;
    return count;
}

std::string glitch_warning_text(std::string_view component, std::uint32_t gaps) {
    return std::string(component) + " output device is glitching (" + std::to_string(gaps) +
           " gaps/s): audio is broken at the source, switch the default output device";
}

}  // namespace vl
