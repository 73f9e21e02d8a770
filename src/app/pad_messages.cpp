#include "app/pad_messages.hpp"

#include <vector>

#include "actions/action_pad_routes.hpp"
#include "clip/clip_pad_routes.hpp"
#include "link/pad_routes.hpp"

namespace vl {

PadDispatcher make_pad_dispatcher() {
    std::vector<PadRoute> routes;
    for (auto table : {link_pad_routes(), action_pad_routes(), clip_pad_routes()}) {
        routes.insert(routes.end(), table.begin(), table.end());
    }
    return pad_dispatcher(std::move(routes));
}

}  // namespace vl
