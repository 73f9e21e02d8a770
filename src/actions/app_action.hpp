// The "app" action: starts a program with arguments and does not wait for it.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_result.hpp"
#include "platform/processes.hpp"

namespace vl {

struct AppLaunch {
    std::string program;
    std::vector<std::string> args;

    bool operator==(const AppLaunch&) const = default;
};

// Whether a path names an existing file or folder.
using PathExists = std::function<bool(const std::string&)>;

// Splits a trimmed app path into program and arguments. A path that starts
// with a double quote is a quoted program followed by its arguments, as the
// application list writes it (util/exec_words: quotes group words, a quote
// left open is an error). Otherwise the program ends after the first ".exe"
// (any case) when there is one; else it is the whole path when that exists,
// else the text before the first run of white space; the rest is split at
// runs of white space and quotes group nothing. Pure but for `exists`.
std::expected<AppLaunch, std::string> split_app_path(std::string_view path, const PathExists& exists);

// Checks and starts the program. A program that exists but may not be
// executed (a document, a folder) and has no arguments is handed to the
// desktop's opener instead.
ActionResult launch_app_action(ProcessesPort& processes, std::string_view app_path);

}  // namespace vl
