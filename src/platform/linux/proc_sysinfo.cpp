#include "platform/linux/proc_sysinfo.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

// The fields of the "cpu" line, in the kernel's order.
enum CpuField : std::size_t { user, nice, system, idle, iowait, irq, softirq, steal, kCpuFields };
constexpr std::size_t kRequiredCpuFields = idle + 1;  // the oldest kernels stop here

std::string_view next_word(std::string_view& rest) {
    std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return word;
}

std::optional<std::uint64_t> parse_number(std::string_view word) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return value;
}

// The line that starts with `name` followed by a blank or a colon, without the name.
std::optional<std::string_view> find_line(std::string_view text, std::string_view name) {
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() > name.size() && line.starts_with(name) &&
            (line[name.size()] == ' ' || line[name.size()] == '\t' || line[name.size()] == ':')) {
            return line.substr(name.size());
        }
    }
    return std::nullopt;
}

std::expected<std::uint64_t, std::string> meminfo_bytes(std::string_view text, std::string_view name) {
    auto line = find_line(text, name);
    if (!line || !line->starts_with(':')) return std::unexpected(std::string(name) + " is missing");
    std::string_view rest = line->substr(1);
    auto kilobytes = parse_number(next_word(rest));
    std::string_view unit = next_word(rest);
    if (!kilobytes || (unit != "kB" && !unit.empty()) || *kilobytes > UINT64_MAX / 1024) {
        return std::unexpected(std::string(name) + " is malformed");
    }
    return *kilobytes * 1024;
}

template <class T>
std::expected<T, std::string> read_proc_file(const std::filesystem::path& path,
                                             std::expected<T, std::string> (*parse)(std::string_view)) {
    auto text = read_file(path);
    if (!text) return std::unexpected(path.string() + ": " + os_error_text(text.error().value()));
    auto parsed = parse(*text);
    if (!parsed) return std::unexpected(path.string() + ": " + parsed.error());
    return parsed;
}

}  // namespace

std::expected<CpuTimes, std::string> parse_proc_stat(std::string_view text) {
    auto line = find_line(text, "cpu");
    if (!line || line->starts_with(':')) return std::unexpected(std::string("the cpu line is missing"));
    std::array<std::uint64_t, kCpuFields> fields{};
    std::string_view rest = *line;
    std::size_t count = 0;
    for (; count < kCpuFields; ++count) {
        std::string_view word = next_word(rest);
        if (word.empty()) break;
        auto value = parse_number(word);
        if (!value) return std::unexpected(std::string("the cpu line is malformed"));
        fields[count] = *value;
    }
    if (count < kRequiredCpuFields) return std::unexpected(std::string("the cpu line is too short"));
    return CpuTimes{
        .busy = fields[user] + fields[nice] + fields[system] + fields[irq] + fields[softirq] + fields[steal],
        .idle = fields[idle] + fields[iowait],
    };
}

std::expected<MemoryFigures, std::string> parse_proc_meminfo(std::string_view text) {
    auto total = meminfo_bytes(text, "MemTotal");
    if (!total) return std::unexpected(total.error());
    auto available = meminfo_bytes(text, "MemAvailable");
    if (!available) return std::unexpected(available.error());
    return MemoryFigures{*total, *available};
}

std::expected<CpuTimes, std::string> ProcSystemInfo::cpu_times() {
    return read_proc_file<CpuTimes>(root_ / "stat", parse_proc_stat);
}

std::expected<MemoryFigures, std::string> ProcSystemInfo::memory() {
    return read_proc_file<MemoryFigures>(root_ / "meminfo", parse_proc_meminfo);
}

}  // namespace vl
