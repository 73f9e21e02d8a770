// The outcome of one action: success, or the failure text that reaches the
// user (a plain sentence or a "natv.key|detail" error text), passed on as is.
#pragma once

#include <expected>
#include <string>

namespace vl {

using ActionResult = std::expected<void, std::string>;

}  // namespace vl
