#include "util/log.hpp"

#include <cerrno>
#include <mutex>

#include <unistd.h>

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

}  // namespace

void log_line(std::string_view level, std::string_view category, std::string message) {
    if (level == "debug") return;
    std::string line;
    line.reserve(category.size() + message.size() + 4);
    line.append("[").append(category).append("] ").append(message).append("\n");
    write_stderr(line);
}

void log_plain_line(std::string message) {
    message.push_back('\n');
    write_stderr(message);
}

}  // namespace vl
