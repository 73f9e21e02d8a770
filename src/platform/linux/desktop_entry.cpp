#include "platform/linux/desktop_entry.hpp"

#include "util/exec_words.hpp"

namespace vl {
namespace {

constexpr std::string_view kMainGroup = "[Desktop Entry]";

std::string_view strip_leading_blanks(std::string_view text) {
    while (text.starts_with(' ') || text.starts_with('\t')) text.remove_prefix(1);
    return text;
}

std::string_view strip_blanks(std::string_view text) {
    text = strip_leading_blanks(text);
    while (text.ends_with(' ') || text.ends_with('\t')) text.remove_suffix(1);
    return text;
}

struct EntryLine {
    std::string_view text;     // without its line feed
    std::string_view content;  // without its carriage return too
    bool in_main_group = false;
    std::string_view key;  // of a key line of any group, else empty
};

// The lines of a text, each with the group it stands in and its key.
std::vector<EntryLine> entry_lines(std::string_view text) {
    std::vector<EntryLine> lines;
    bool in_main_group = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string_view content = line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
        EntryLine entry{line, content, in_main_group, {}};
        if (content.starts_with('[')) {
            in_main_group = strip_blanks(content) == kMainGroup;
            entry.in_main_group = in_main_group;
        } else if (!content.starts_with('#')) {
            if (auto equals = content.find('='); equals != std::string_view::npos) entry.key = strip_blanks(content.substr(0, equals));
        }
        lines.push_back(entry);
    }
    return lines;
}

bool is_blank_line(const EntryLine& line) { return strip_blanks(line.content).empty(); }

}  // namespace

std::optional<std::string> with_desktop_entry_values(std::string_view text, const std::vector<DesktopEntryValue>& values) {
    std::vector<EntryLine> lines = entry_lines(text);
    std::optional<std::size_t> last_of_group;
    std::vector<bool> done(values.size(), false);
    std::vector<std::string> out;
    for (const auto& line : lines) {
        std::string written(line.text);
        if (line.in_main_group && !line.key.empty()) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (done[i] || line.key != values[i].key) continue;
                written = std::string(values[i].key) + "=" + values[i].value;
                done[i] = true;
            }
        }
        if (line.in_main_group && !is_blank_line(line)) last_of_group = out.size();
        out.push_back(std::move(written));
    }
    if (!last_of_group) return std::nullopt;
    std::vector<std::string> added;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!done[i] && !values[i].only_if_present) added.push_back(std::string(values[i].key) + "=" + values[i].value);
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(*last_of_group) + 1, added.begin(), added.end());
    std::string result;
    for (const auto& line : out) result.append(line).append("\n");
    return result;
}

bool holds_only_desktop_keys(std::string_view text, const std::vector<std::string_view>& keys) {
    for (const auto& line : entry_lines(text)) {
        if (is_blank_line(line)) continue;
        if (!line.in_main_group) return false;
        if (line.content.starts_with('[')) continue;  // the group's own header
        bool ours = false;
        for (auto key : keys) ours = ours || line.key == key;
        if (!ours) return false;
    }
    return true;
}

DesktopEntry DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    for (const auto& line : entry_lines(text)) {
        if (!line.in_main_group || line.key.empty()) continue;
        std::string_view value = strip_leading_blanks(line.content.substr(line.content.find('=') + 1));
        entry.values_.emplace(std::string(line.key), std::string(value));
    }
    return entry;
}

std::optional<std::string> DesktopEntry::text(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return desktop_value_unescape(found->second);
}

std::optional<std::string> DesktopEntry::localized(std::string_view key,
                                                   const std::vector<std::string>& locale_keys) const {
    for (const auto& locale : locale_keys) {
        std::string localized_key(key);
        localized_key.append("[").append(locale).append("]");
        if (auto value = text(localized_key)) return value;
    }
    return text(key);
}

bool DesktopEntry::flag(std::string_view key) const {
    auto found = values_.find(key);
    return found != values_.end() && found->second == "true";
}

std::vector<std::string> desktop_locale_keys(std::string_view locale) {
    std::string_view modifier;
    if (auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::string_view lang = locale.substr(0, locale.find('_'));
    bool has_country = lang.size() < locale.size();
    std::vector<std::string> keys;
    if (has_country && !modifier.empty()) keys.push_back(std::string(locale).append(modifier));
    if (has_country) keys.emplace_back(locale);
    if (!modifier.empty()) keys.push_back(std::string(lang).append(modifier));
    keys.emplace_back(lang);
    return keys;
}

std::optional<std::vector<std::string>> split_desktop_exec(std::string_view exec) {
    return split_exec_words(exec, PercentSigns::field_codes);
}

std::string desktop_exec_quote(std::string_view argument) { return quote_exec_word(argument, PercentSigns::field_codes); }

std::string desktop_value_escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string desktop_value_unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (char next = value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += next;
        }
    }
    return out;
}

}  // namespace vl
