// The first bytes of a relay connection through the hello reader; only the
// first eight bytes count.
#include "audio/relay_wire.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(relay_hello) {
    vl::RelayByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto hello = vl::read_relay_hello(view);
    if (!hello) return;
    FUZZ_CHECK(bytes.size() >= vl::kRelayHelloSize && bytes.starts_with(vl::kRelayHelloMagic));
    FUZZ_CHECK(hello->version >= 2);
    FUZZ_CHECK(hello->start_level() <= 3);
    auto first = vl::read_relay_hello(view.first(vl::kRelayHelloSize));
    FUZZ_CHECK(first && first->flags == hello->flags && first->quality == hello->quality);
}
