#include "util/exec_words.hpp"

namespace vl {
namespace {

// Field codes that the Exec line may hold; each stands for something the
// launcher would fill in, which a stored command does not have.
bool is_field_code(char c) { return std::string_view("fFuUdDnNickvm").find(c) != std::string_view::npos; }

bool is_quoted_escape(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

struct ExecWord {
    std::string text;
    bool had_field_code = false;
    bool had_other = false;  // a character, or quotes, besides the field codes
};

void add_unquoted(ExecWord& word, std::string_view text, std::size_t& i, PercentSigns percent) {
    char c = text[i];
    if (percent == PercentSigns::field_codes && c == '%' && i + 1 < text.size()) {
        char code = text[++i];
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

// Adds the quoted part that starts at text[i] (the opening quote) and leaves
// i at its closing quote; false when there is none.
bool add_quoted(ExecWord& word, std::string_view text, std::size_t& i, PercentSigns percent) {
    word.had_other = true;
    for (++i;; ++i) {
        if (i >= text.size()) return false;
        if (text[i] == '"') return true;
        bool escaped = text[i] == '\\' && i + 1 < text.size() && is_quoted_escape(text[i + 1]);
        bool doubled_percent =
            percent == PercentSigns::field_codes && text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%';
        if (escaped || doubled_percent) ++i;
        word.text += text[i];
    }
}

}  // namespace

std::optional<std::vector<std::string>> split_exec_words(std::string_view text, PercentSigns percent) {
    std::vector<std::string> words;
    ExecWord word;
    bool in_word = false;
    auto finish = [&] {
        if (in_word && (word.had_other || !word.had_field_code)) words.push_back(std::move(word.text));
        word = {};
        in_word = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_separator(text[i])) {
            finish();
            continue;
        }
        in_word = true;
        if (text[i] != '"') {
            add_unquoted(word, text, i, percent);
        } else if (!add_quoted(word, text, i, percent)) {
            return std::nullopt;
        }
    }
    finish();
    return words;
}

std::string quote_exec_word(std::string_view word, PercentSigns percent) {
    std::string out = "\"";
    for (char c : word) {
        if (is_quoted_escape(c)) out += '\\';
        if (c == '%' && percent == PercentSigns::field_codes) out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::string command_word(std::string_view word) {
    bool plain = !word.empty();
    for (char c : word) plain = plain && !is_separator(c) && c != '"';
    return plain ? std::string(word) : quote_exec_word(word, PercentSigns::literal);
}

}  // namespace vl
