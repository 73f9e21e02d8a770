// Telling a blob transfer from a pad by the first bytes of a connection,
// looked at without consuming them.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace vl {

inline constexpr std::size_t kSniffLength = 10;
inline constexpr std::chrono::seconds kSniffWindow{2};

enum class SniffVerdict {
    blob,       // "GET /blob/" or "PUT /blob/"
    undecided,  // a beginning of one of them: look again when more has come, until the deadline
    pad,        // anything else, including nothing at all
};

SniffVerdict classify_first_bytes(std::string_view peeked);

}  // namespace vl
