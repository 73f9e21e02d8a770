// The layout document: one untyped JSON tree (objects sorted by key, integers
// kept apart from floats) that the dashboard owns and the native side stores,
// sends to pads and reads a few keys of. Normalisation turns any stored
// layout, legacy one-board or boards form, into the boards form with the
// active board mirrored at the top level; every key it does not set passes
// through unchanged.
#pragma once

#include <expected>
#include <string>

#include "util/json.hpp"

namespace vl {

// The built-in layout in the legacy form: rows 3, cols 4, nine buttons, and
// one page "page_1" holding the same buttons.
Json default_layout();

// The pages an object (a board or a legacy top level) should have: its own
// non-empty `pages`, else one page "page_1" with its `buttons` (or none).
Json migrate_buttons_to_pages(const Json& object);

// The document in the boards form. Null counts as an empty object. A
// document, or an element of `boards`, that is neither an object nor null
// cannot be normalised: the error says which.
std::expected<Json, std::string> normalize_layout(Json document);

}  // namespace vl
