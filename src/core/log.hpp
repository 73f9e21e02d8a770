// Moved to util/log.hpp; kept until every include is updated.
#pragma once
#include "util/log.hpp"
