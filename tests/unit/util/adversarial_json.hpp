// JSON texts built to make a careless reader spend far more than their size.
#pragma once

#include <string>

namespace vl::test {

// Objects 100 deep under 1000-byte keys with 8,000 repeats of one key at the
// bottom (~150 KB): a reader that copies the path per container or per
// repeat needs gigabytes for it.
inline std::string deep_repeats_value() {
    const std::string long_key(1000, 'k');
    std::string text;
    for (int level = 0; level < 100; ++level) text += "{\"" + long_key + std::to_string(level) + "\":";
    text += "{";
    for (int i = 0; i < 8000; ++i) text += i ? R"(,"r":0)" : R"("r":0)";
    text += "}" + std::string(100, '}');
    return text;
}

inline constexpr std::size_t kDeepRepeatsDepth = 101;  // objects around the repeats

}  // namespace vl::test
