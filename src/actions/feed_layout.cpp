#include "actions/feed_layout.hpp"

#include <algorithm>


namespace vl {

std::optional<Json> read_layout_document(LayoutOwner& owner, const ConfigDir& config_dir) {
    LayoutSnapshot view = owner.current(config_dir);
    if (const Json* document = view->document()) return *document;
    return std::nullopt;
}

std::optional<std::uint64_t> feed_interval_ms(const Json& button, std::string_view config_key) {
    auto config = button.find(config_key);
    if (config == button.end() || !config->is_object()) return std::nullopt;
    auto interval = config->find("intervalMs");
    if (interval == config->end()) return std::nullopt;
    std::uint64_t value = 0;
    if (interval->is_number_unsigned()) {
        value = interval->get<std::uint64_t>();
    } else if (interval->is_number_integer() && interval->get<std::int64_t>() >= 0) {
        value = static_cast<std::uint64_t>(interval->get<std::int64_t>());
    } else {
        return std::nullopt;
    }
    return std::min(value, kLongestFeedIntervalMs);
}

bool has_button_kind(const Json& button, std::string_view kind) {
    if (!button.is_object()) return false;
    auto found = button.find("buttonKind");
    return found != button.end() && found->is_string() && found->get_ref<const std::string&>() == kind;
}

}  // namespace vl
