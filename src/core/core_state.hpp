// The process-wide state of the application core, one per App.
#pragma once

#include "core/flags.hpp"

namespace vl {

class CoreState {
public:
    CoreFlags flags;
};

}  // namespace vl
