#include "app/autostart_entry.hpp"

#include "core/app.hpp"
#include "platform/ports.hpp"
#include "util/log.hpp"
#include "util/unicode.hpp"

namespace vl {

std::string desired_autostart_command(const std::filesystem::path& program) {
    return autostart_quote_argument(program.string()) + std::string(kHiddenArgSuffix);
}

std::optional<std::string> repaired_autostart_command(std::string_view current, const std::filesystem::path& program) {
    std::string_view trimmed = trim(current);
    if (!program.empty()) {
        std::string desired = desired_autostart_command(program);
        if (trimmed == desired) return std::nullopt;
        return desired;
    }
    if (trimmed.empty() || trimmed.front() == '"') return std::nullopt;
    std::string_view base = trimmed;
    std::string_view suffix;
    if (base.ends_with(kHiddenArgSuffix)) {
        base = trim_end(base.substr(0, base.size() - kHiddenArgSuffix.size()));
        suffix = kHiddenArgSuffix;
    }
    return autostart_quote_argument(base) + std::string(suffix);
}

void ensure_autostart_hidden_arg(App& app) {
    AutostartPort& port = *app.ports.autostart;
    std::optional<std::string> current = port.read_command();
    // An entry whose command is not text is not ours to rewrite.
    if (!current || valid_utf8(*current) != *current) return;
    auto repaired = repaired_autostart_command(*current, app.program_path);
    if (!repaired) return;
    if (auto written = port.write_command(*repaired); !written)
        log_line("warn", "app", "quote autostart entry failed: " + written.error());
}

}  // namespace vl
