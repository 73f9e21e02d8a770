// A shortcut text through the key-combination grammar: a plan always has a
// base key, and a refusal says why.
#include "actions/shortcut_grammar.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(shortcut) {
    auto plan = vl::plan_shortcut(bytes);
    if (!plan) {
        FUZZ_CHECK(!plan.error().empty());
        return;
    }
    FUZZ_CHECK(!plan->base_keys.empty());
}
