#include "link/link_state.hpp"

#include "link/host_name.hpp"

namespace vl {

const std::string& LinkState::pc_host_name() {
    std::call_once(host_name_once_, [this] { host_name_ = read_pc_host_name(); });
    return host_name_;
}

}  // namespace vl
