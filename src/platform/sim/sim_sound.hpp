// The simulated sound port: plays nothing, records every command in order
// and answers as its knobs script. VELMORA_SIM_SOUND keys (defaults):
// open_error=0 (the code with which every open fails, 0 = none),
// open_delay_ms=0 (how long an open takes), play_ms=0 (how long a sound
// plays), play_error=0 (the code with which every play ends).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound.hpp"

namespace vl {

struct SimSoundOptions {
    std::uint32_t open_error = 0;
    std::chrono::milliseconds open_delay{0};
    std::chrono::milliseconds play_time{0};
    std::uint32_t play_error = 0;
};

class SimSound final : public SoundPort {
public:
    using Options = SimSoundOptions;

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_SOUND; malformed knobs are logged and the
    // defaults used.
    static std::unique_ptr<SimSound> from_environment();

    explicit SimSound(Options options = {}) : options_(options) {}

    std::uint32_t open(const std::string& alias, const std::string& path) override;
    std::uint32_t play_wait(const std::string& alias) override;
    std::uint32_t close(const std::string& alias) override;

    // Every command so far, in order: "open <path> as <alias>", "play <alias>",
    // "close <alias>"; a play is recorded when it starts.
    std::vector<std::string> commands() const;

private:
    void record(std::string command);

    Options options_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};

}  // namespace vl
