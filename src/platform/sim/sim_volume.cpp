#include "platform/sim/sim_volume.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/sim/sim_knobs.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr std::string_view kReadRefused = "the simulated device refused the read";
constexpr std::string_view kSetRefused = "the simulated device refused the change";

class SimEndpointVolume final : public EndpointVolume {
public:
    explicit SimEndpointVolume(SimVolume& port) : port_(port) {}

    std::expected<float, std::string> master_level_db() override {
        return read([](const SimVolume::Options& o) { return o.db; });
    }
    std::expected<float, std::string> master_level_scalar() override {
        return read([](const SimVolume::Options& o) { return o.volume; });
    }
    std::expected<bool, std::string> mute() override {
        return read([](const SimVolume::Options& o) { return o.muted; });
    }
    std::expected<void, std::string> set_master_level_scalar(float level) override { return port_.set_level(level); }
    std::expected<void, std::string> set_mute(bool muted) override { return port_.set_muted(muted); }
    std::expected<bool, std::string> hardware_volume() override { return port_.current().hardware; }

private:
    template <class Get>
    auto read(Get get) -> std::expected<decltype(get(SimVolume::Options{})), std::string> {
        auto options = port_.current();
        if (options.fail_read) return std::unexpected(std::string(kReadRefused));
        return get(options);
    }

    SimVolume& port_;
};

std::expected<void, std::string> read_failures(std::string_view list, SimVolume::Options& options) {
    while (!list.empty()) {
        auto comma = list.find(',');
        auto item = list.substr(0, comma);
        if (item == "read") {
            options.fail_read = true;
        } else if (item == "set") {
            options.fail_set = true;
        } else if (!item.empty()) {
            return std::unexpected(fmt::format("knob fail: '{}' is not read or set", item));
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return {};
}

std::expected<SimVolume::Options, std::string> read_options(const SimKnobs& knobs) {
    if (auto unknown = knobs.reject_unknown({"volume", "muted", "db", "hw", "fail"})) return std::unexpected(*unknown);
    SimVolume::Options options;
    auto volume = knobs.number_or("volume", options.volume);
    auto muted = knobs.flag_or("muted", options.muted);
    auto db = knobs.number_or("db", options.db);
    auto hardware = knobs.flag_or("hw", options.hardware);
    for (const auto* error : {volume ? nullptr : &volume.error(), muted ? nullptr : &muted.error(),
                              db ? nullptr : &db.error(), hardware ? nullptr : &hardware.error()}) {
        if (error) return std::unexpected(*error);
    }
    options.volume = static_cast<float>(*volume);
    options.muted = *muted;
    options.db = static_cast<float>(*db);
    options.hardware = *hardware;
    if (auto failures = read_failures(knobs.text("fail").value_or(""), options); !failures) {
        return std::unexpected(failures.error());
    }
    return options;
}

}  // namespace

std::expected<SimVolume::Options, std::string> SimVolume::options_from_knobs(std::string_view knobs) {
    return read_sim_knobs<Options>("VELMORA_SIM_VOLUME", knobs, read_options);
}

std::unique_ptr<SimVolume> SimVolume::from_environment() { return sim_from_environment<SimVolume>("VELMORA_SIM_VOLUME", "volume"); }

std::expected<std::unique_ptr<EndpointVolume>, std::string> SimVolume::default_endpoint_volume() {
    return std::make_unique<SimEndpointVolume>(*this);
}

std::vector<float> SimVolume::levels_set() const {
    std::lock_guard guard(mutex_);
    return levels_set_;
}

SimVolume::Options SimVolume::current() const {
    std::lock_guard guard(mutex_);
    return options_;
}

std::expected<void, std::string> SimVolume::set_muted(bool muted) {
    std::lock_guard guard(mutex_);
    if (options_.fail_set) return std::unexpected(std::string(kSetRefused));
    options_.muted = muted;
    return {};
}

std::expected<void, std::string> SimVolume::set_level(float level) {
    std::lock_guard guard(mutex_);
    if (options_.fail_set) return std::unexpected(std::string(kSetRefused));
    options_.volume = level;
    levels_set_.push_back(level);
    return {};
}

}  // namespace vl
