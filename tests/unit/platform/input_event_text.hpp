// Input events as short texts ("Control down"), so that expected sequences
// read as lists in the tests.
#pragma once

#include <string>
#include <vector>

#include "platform/input.hpp"

namespace vl {

// What the simulated port answers for the press it was told to refuse.
inline const std::string kRefusedPress =
    "simulating input failed: (not all input events were sent. they may have been blocked by UIPI)";

inline std::vector<std::string> event_texts(const std::vector<InputEvent>& events) {
    std::vector<std::string> texts;
    for (const auto& event : events) texts.push_back(describe_event(event));
    return texts;
}

}  // namespace vl
