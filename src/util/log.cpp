#include "util/log.hpp"

#include <cerrno>
#include <mutex>

#include <unistd.h>

#include "util/unicode.hpp"

namespace vl {
namespace {

std::mutex& stderr_lock() {
    static std::mutex lock;
    return lock;
}

// One write per line, under the lock, so lines of different threads never mix.
// Without a standard error the write fails quietly.
void write_stderr(const std::string& line) {
    std::lock_guard guard(stderr_lock());
    std::size_t written = 0;
    while (written < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

void append_escaped(std::string& out, char32_t control) {
    switch (control) {
        case U'\n': out.append("\\n"); return;
        case U'\r': out.append("\\r"); return;
        case U'\t': out.append("\\t"); return;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            out.append("\\x").push_back(kHex[(control >> 4) & 0xF]);
            out.push_back(kHex[control & 0xF]);
        }
    }
}

}  // namespace

std::string one_log_line_text(std::string_view message) {
    std::string_view kept = take_code_points(message, kLogMessageMaxCodePoints);
    std::string out;
    out.reserve(kept.size() + 8);
    for (std::size_t offset = 0; offset < kept.size();) {
        std::size_t start = offset;
        char32_t code_point = next_code_point(kept, offset);
        if (is_control(code_point)) {
            append_escaped(out, code_point);
        } else {
            out.append(kept.substr(start, offset - start));
        }
    }
    if (kept.size() < message.size()) out.append("\xE2\x80\xA6");  // …
    return out;
}

void log_line(std::string_view level, std::string_view category, std::string message) {
    if (level == "debug") return;
    std::string text = one_log_line_text(message);
    std::string line;
    line.reserve(category.size() + text.size() + 4);
    line.append("[").append(category).append("] ").append(text).append("\n");
    write_stderr(line);
}

void log_plain_line(std::string message) {
    std::string line = one_log_line_text(message);
    line.push_back('\n');
    write_stderr(line);
}

}  // namespace vl
