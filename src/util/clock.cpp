#include "util/clock.hpp"

namespace vl {

std::int64_t Clock::unix_millis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(wall_now().time_since_epoch()).count();
}

}  // namespace vl
