// A slider's volume text: a number is never NaN, and a level is within 0..1.
#include <cmath>

#include "actions/volume_text.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(volume_text) {
    if (auto number = vl::parse_volume_number(bytes)) FUZZ_CHECK(!std::isnan(*number));
    if (auto level = vl::volume_level_from_command(bytes)) FUZZ_CHECK(*level >= 0.0f && *level <= 1.0f);
}
