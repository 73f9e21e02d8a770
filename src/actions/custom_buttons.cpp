#include "actions/custom_buttons.hpp"

#include <algorithm>

#include "actions/feed_layout.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

// Bytes of a line gathered before they are decoded and the line's text kept so far is extended.
constexpr std::size_t kCustomLineSettleBytes = 1024;

// How many of the first bytes are ASCII blanks or line ends (tab to carriage return, space).
std::size_t leading_ascii_blanks(std::string_view bytes) {
    std::size_t count = 0;
    for (unsigned char byte : bytes) {
        if (byte != ' ' && static_cast<unsigned>(byte - '\t') > static_cast<unsigned>('\r' - '\t')) break;
        ++count;
    }
    return count;
}

std::optional<std::string_view> read_command_of(const Json& button) {
    auto config = button.find("customConfig");
    if (config == button.end() || !config->is_object()) return std::nullopt;
    auto command = text_member(*config, "readCommand");
    if (!command) return std::nullopt;
    std::string_view trimmed = trim(*command);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::chrono::milliseconds custom_interval_of(const Json& button) {
    auto interval = feed_interval_ms(button, "customConfig");
    if (!interval) return kDefaultCustomInterval;
    return std::max(kMinCustomInterval, std::chrono::milliseconds(*interval));
}

void collect_member(CustomButtonTable& table, const Json& object, std::string_view key) {
    auto found = object.find(key);
    if (found != object.end()) collect_custom_buttons(table, *found);
}

// The pages' buttons, then the object's own buttons.
void collect_pages_and_buttons(CustomButtonTable& table, const Json& object) {
    if (!object.is_object()) return;
    auto pages = object.find("pages");
    if (pages != object.end() && pages->is_array()) {
        for (const Json& page : *pages) {
            if (page.is_object()) collect_member(table, page, "buttons");
        }
    }
    collect_member(table, object, "buttons");
}

}  // namespace

void collect_custom_buttons(CustomButtonTable& table, const Json& buttons) {
    if (!buttons.is_array()) return;
    for (const Json& button : buttons) {
        if (!has_button_kind(button, "custom")) continue;
        auto id = text_member(button, "id");
        auto command = read_command_of(button);
        if (!id || !command) continue;
        table.insert_or_assign(std::string(*id), CustomButton{std::string(*command), custom_interval_of(button)});
    }
}

CustomButtonTable custom_button_table(const std::optional<Json>& layout) {
    CustomButtonTable table;
    if (!layout || !layout->is_object()) return table;
    auto boards = layout->find("boards");
    if (boards != layout->end() && boards->is_array() && !boards->empty()) {
        for (const Json& board : *boards) collect_pages_and_buttons(table, board);
    } else {
        collect_pages_and_buttons(table, *layout);
    }
    return table;
}

void FirstLineScanner::take(std::string_view bytes) {
    while (!value_ && !bytes.empty()) {
        // Blank lines and leading blanks in bulk (a command may print a great many).
        if (head_.empty() && pending_.empty()) {
            bytes.remove_prefix(leading_ascii_blanks(bytes));
            if (bytes.empty()) return;
        }
        auto end = bytes.find('\n');
        take_line_part(bytes.substr(0, end));
        if (end == std::string_view::npos) return;
        end_line();
        bytes.remove_prefix(end + 1);
    }
}

void FirstLineScanner::take_line_part(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= kCustomLineSettleBytes) settle_pending(false);
}

void FirstLineScanner::settle_pending(bool line_ended) {
    // Within a line an unfinished character waits for its next bytes; at its end it is malformed.
    std::size_t complete = line_ended ? pending_.size() : complete_utf8_length(pending_);
    std::string text = valid_utf8(std::string_view(pending_).substr(0, complete));
    pending_.erase(0, complete);
    std::string_view rest = text;
    if (head_.empty()) rest = trim_start(rest);
    if (head_full_) {
        // A character that is not blank after the first 80: the line is cut there.
        if (!trim_start(rest).empty()) value_ = head_;
        return;
    }
    std::size_t room = kCustomValueMaxChars - code_point_count(head_);
    std::string_view taken = take_code_points(rest, room);
    head_.append(taken);
    rest.remove_prefix(taken.size());
    head_full_ = code_point_count(head_) == kCustomValueMaxChars;
    if (head_full_ && !trim_start(rest).empty()) value_ = head_;
}

void FirstLineScanner::end_line() {
    settle_pending(true);
    if (value_) return;
    std::string_view line = trim_end(head_);
    if (!line.empty()) value_ = std::string(line);
    head_.clear();
    head_full_ = false;
}

std::optional<std::string> FirstLineScanner::value() const {
    if (value_) return value_;
    FirstLineScanner last = *this;
    last.end_line();
    return last.value_;
}

std::optional<std::string> custom_value_of_output(std::string_view output) {
    FirstLineScanner scanner;
    scanner.take(output);
    return scanner.value();
}

std::optional<std::string> custom_value_of_run(const RunResult& run, const FirstLineScanner& out) {
    if (!run) return std::nullopt;
    return out.value();
}

}  // namespace vl
