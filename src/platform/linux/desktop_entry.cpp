#include "platform/linux/desktop_entry.hpp"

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

// Field codes that the Exec line may hold; each stands for something the
// launcher would fill in, which a stored command does not have.
bool is_field_code(char c) {
    return std::string_view("fFuUdDnNickvm").find(c) != std::string_view::npos;
}

bool is_quoted_escape(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

struct ExecWord {
    std::string text;
    bool had_field_code = false;
    bool had_other = false;  // a character, or quotes, besides the field codes
};

void add_unquoted(ExecWord& word, std::string_view exec, std::size_t& i) {
    char c = exec[i];
    if (c == '%' && i + 1 < exec.size()) {
        char code = exec[++i];
        if (code == '%') {
            word.text += '%';
            word.had_other = true;
        } else if (is_field_code(code)) {
            word.had_field_code = true;
        } else {
            word.text.append({'%', code});
            word.had_other = true;
        }
        return;
    }
    word.text += c;
    word.had_other = true;
}

}  // namespace

DesktopEntry DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool in_main_group = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with('[')) {
            in_main_group = strip_blanks(line) == kMainGroup;
            continue;
        }
        if (!in_main_group || line.starts_with('#')) continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key(strip_blanks(line.substr(0, equals)));
        if (key.empty()) continue;
        entry.values_.emplace(std::move(key), std::string(strip_leading_blanks(line.substr(equals + 1))));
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
    std::vector<std::string> args;
    ExecWord word;
    bool in_word = false;
    auto finish = [&] {
        if (in_word && (word.had_other || !word.had_field_code)) args.push_back(std::move(word.text));
        word = {};
        in_word = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        in_word = true;
        if (c != '"') {
            add_unquoted(word, exec, i);
            continue;
        }
        word.had_other = true;
        for (++i;; ++i) {
            if (i >= exec.size()) return std::nullopt;
            if (exec[i] == '"') break;
            bool escaped = exec[i] == '\\' && i + 1 < exec.size() && is_quoted_escape(exec[i + 1]);
            bool doubled_percent = exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%';
            if (escaped || doubled_percent) ++i;
            word.text += exec[i];
        }
    }
    finish();
    return args;
}

std::string desktop_exec_quote(std::string_view argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (is_quoted_escape(c)) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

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
