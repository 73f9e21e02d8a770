#include "link/hello.hpp"

namespace vl {

Json hello_payload(std::string_view pc_name) {
    return Json{{"minClientProtocol", MIN_CLIENT_PROTOCOL},
                {"name", std::string(pc_name)},
                {"os", std::string(kHelloOs)},
                {"protocol", PROTOCOL_VERSION},
                {"version", std::string(kHelloVersion)}};
}

}  // namespace vl
