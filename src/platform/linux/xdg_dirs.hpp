// The folders of platform/dirs.hpp on the XDG base-directory paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/dirs.hpp"

namespace vl {

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs text, "$HOME" expanded;
// empty when absent. Pure, for tests.
std::string user_dirs_download(std::string_view user_dirs_text, std::string_view home);

}  // namespace vl
