// A UDP datagram on the relay port through the registration reader; the
// acknowledgement echoes the id bytes as they came.
#include <algorithm>

#include "audio/relay_wire.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(relay_registration) {
    auto datagram = bytes.substr(0, vl::kRelayDatagramReadLimit);
    vl::RelayByteView view(reinterpret_cast<const std::uint8_t*>(datagram.data()), datagram.size());
    auto registration = vl::read_relay_registration(view);
    if (!registration) return;
    FUZZ_CHECK(datagram.size() >= vl::kRelayRegistrationSize && datagram.starts_with(vl::kRelayRegisterMagic));
    auto ack = vl::encode_registration_ack(*registration);
    FUZZ_CHECK(std::equal(ack.begin(), ack.begin() + 4, vl::kRelayAckMagic.begin()));
    FUZZ_CHECK(std::equal(ack.begin() + 4, ack.end(), view.begin() + 4));
}
