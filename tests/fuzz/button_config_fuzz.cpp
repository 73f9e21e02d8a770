// A press payload through the button and step readers: a record comes out
// whole or not at all, and its steps are what the text's "steps" held.
#include "actions/button_config.hpp"
#include "fuzz_target.hpp"
#include "util/json.hpp"

VELMORA_FUZZ_TARGET(button_config) {
    auto button = vl::parse_button_config(bytes);
    if (button && button->steps) {
        auto tree = vl::parse_lenient(bytes);
        FUZZ_CHECK(tree && (*tree)["steps"].is_array() && (*tree)["steps"].size() == button->steps->size());
    }
    auto tree = vl::parse_lenient(bytes);
    if (!tree) return;
    if (auto read = vl::read_button_config(*tree); read && button) FUZZ_CHECK(read->id == button->id);
    if (tree->is_array()) {
        for (const auto& element : *tree) (void)vl::read_action_step(element);
    } else {
        (void)vl::read_action_step(*tree);
    }
}
