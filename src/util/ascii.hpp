// Case folding of the letters A to Z only, for texts that are compared the
// ASCII way (host names, file extensions, program names).
#pragma once

#include <string>
#include <string_view>

namespace vl {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace vl
