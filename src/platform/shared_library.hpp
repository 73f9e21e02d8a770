// Libraries opened when first needed (util/shared_library.hpp, where the
// Unicode helpers below this floor reach it too).
#pragma once

#include "util/shared_library.hpp"
