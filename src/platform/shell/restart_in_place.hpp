// Starts the program again in the same process: same file, same arguments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vl {

// Marks every descriptor close-on-exec (whatever opened it, so that the new
// image can take its ports and its lock again) and replaces the process
// image. Returns only when that failed, after logging why.
void restart_in_place(const std::filesystem::path& program, std::vector<std::string> args);

}  // namespace vl
