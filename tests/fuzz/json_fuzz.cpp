// The strict JSON reader in its modes (sorted and ordered objects, repeats
// refused or told to a hook, a small depth limit). A text it accepts writes
// again and reads back as the same value; every repeat it reports is one key
// of the text, so there are never more of them than bytes.
#include <cstddef>

#include "fuzz_target.hpp"
#include "util/json.hpp"

VELMORA_FUZZ_TARGET(json) {
    vl::fuzz::FuzzInput input(bytes);
    std::uint8_t mode = input.byte();
    std::string_view text = input.rest();
    switch (mode % 4) {
        case 0: {
            auto value = vl::parse_strict(text);
            if (!value) return;
            auto again = vl::parse_strict(vl::dump_compact(*value));
            FUZZ_CHECK(again && *again == *value);
            FUZZ_CHECK(vl::parse_strict(vl::dump_pretty(*value)).value_or(nullptr) == *value);
            return;
        }
        case 1: {
            auto value = vl::parse_ordered_json(text);
            if (!value) return;
            auto again = vl::parse_ordered_json(vl::dump_compact(*value));
            FUZZ_CHECK(again && *again == *value);
            return;
        }
        case 2: {
            std::size_t repeats = 0;
            std::size_t pointer_bytes = 0;
            vl::DuplicateKeyHook hook = [&](std::span<const vl::JsonPathSegment> path, std::string_view key) {
                ++repeats;
                pointer_bytes += vl::json_pointer_text(path, key).size();
            };
            auto value = vl::parse_json(text, vl::ParseOptions{.on_duplicate_key = &hook});
            FUZZ_CHECK(repeats <= text.size());
            if (value) FUZZ_CHECK(vl::parse_lenient(text).has_value());
            return;
        }
        default: {
            auto value = vl::parse_json(text, vl::ParseOptions{.max_depth = 3});
            if (value) FUZZ_CHECK(vl::parse_strict(text).value_or(nullptr) == *value);
            return;
        }
    }
}
