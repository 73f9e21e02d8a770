#include "platform/linux/process_tree.hpp"

#include <string>

#include "util/file_io.hpp"

namespace vl {

std::optional<pid_t> parent_process_of(pid_t pid) {
    auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    auto close = stat->rfind(')');
    if (close == std::string::npos || close + 4 >= stat->size()) return std::nullopt;
    try {
        return static_cast<pid_t>(std::stol(stat->substr(close + 4)));
    } catch (...) {
        return std::nullopt;
    }
}

bool in_process_tree(pid_t pid, pid_t root, const std::function<std::optional<pid_t>(pid_t)>& parent_of) {
    for (int depth = 0; pid > 0 && depth < 4096; ++depth) {
        if (pid == root) return true;
        auto parent = parent_of(pid);
        if (!parent || *parent == pid) return false;
        pid = *parent;
    }
    return false;
}

}  // namespace vl
