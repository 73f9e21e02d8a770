#include "actions/custom_buttons.hpp"

#include <algorithm>

#include "actions/feed_layout.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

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

std::optional<std::string> custom_value_of_output(std::string_view output) {
    std::string text = valid_utf8(output);
    std::string_view rest = text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::string_view value = trim(line);
        if (!value.empty()) return std::string(take_code_points(value, kCustomValueMaxChars));
    }
    return std::nullopt;
}

std::optional<std::string> custom_value_of_run(const RunResult& run) {
    if (!run) return std::nullopt;
    return custom_value_of_output(run->out);
}

}  // namespace vl
