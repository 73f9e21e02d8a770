#include "audio/relay_layout.hpp"

#include <vector>

namespace vl {

bool layout_has_relay_button(const Json& layout) {
    // An explicit stack: a document nested deeper than the call stack allows
    // is still only a document.
    std::vector<const Json*> pending{&layout};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            auto kind = value->find("buttonKind");
            if (kind != value->end() && kind->is_string() && kind->get_ref<const std::string&>() == "relay") return true;
        }
        if (value->is_structured()) {
            for (const Json& child : *value) pending.push_back(&child);
        }
    }
    return false;
}

}  // namespace vl
