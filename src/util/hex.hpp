// Hexadecimal digits.
#pragma once

#include <string>

namespace vl {

// Appends the two lower-case digits of a byte (0 to 255).
inline void append_lower_hex(std::string& out, unsigned byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[(byte >> 4) & 15];
    out += kDigits[byte & 15];
}

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
inline int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace vl
