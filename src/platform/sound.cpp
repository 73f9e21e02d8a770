#include "platform/sound.hpp"

namespace vl {
namespace {

class UnavailableSound final : public SoundPort {
public:
    std::uint32_t open(const std::string&, const std::string&) override { return kNoSoundPlayer; }
    std::uint32_t play_wait(const std::string&) override { return kNoSoundPlayer; }
    std::uint32_t close(const std::string&) override { return kNoSoundPlayer; }
};

}  // namespace

std::unique_ptr<SoundPort> SoundPort::unavailable() { return std::make_unique<UnavailableSound>(); }

}  // namespace vl
