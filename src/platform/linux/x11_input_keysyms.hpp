// X keysyms of the keys and characters the input port sends.
#pragma once

#include "platform/input.hpp"

namespace vl {

unsigned long keysym_for_named_key(NamedKey key);

// Latin-1 characters are their own keysyms, the control characters that have
// a function key (backspace, tab, line feed, return, escape, delete) are that
// key, and every other character is its Unicode keysym (0x01000000 + code).
unsigned long keysym_for_character(char32_t c);

}  // namespace vl
