#include "platform/sim/sim_media.hpp"

#include <cstdlib>

#include "platform/media_artwork.hpp"
#include "platform/sim/sim_knobs.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr std::string_view kVariable = "VELMORA_SIM_MEDIA";

std::vector<std::string> split_titles(std::string_view list) {
    std::vector<std::string> titles;
    while (!list.empty()) {
        auto comma = list.find(',');
        if (auto title = list.substr(0, comma); !title.empty()) titles.emplace_back(title);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return titles;
}

std::expected<SimMedia::Options, std::string> read_options(const SimKnobs& knobs) {
    if (auto unknown = knobs.reject_unknown({"titles", "artist", "album", "playing", "art", "control"})) {
        return std::unexpected(*unknown);
    }
    SimMedia::Options options;
    auto playing = knobs.flag_or("playing", options.playing);
    if (!playing) return std::unexpected(playing.error());
    auto control = knobs.flag_or("control", options.control);
    if (!control) return std::unexpected(control.error());
    options.playing = *playing;
    options.control = *control;
    if (auto titles = knobs.text("titles")) options.titles = split_titles(*titles);
    if (auto artist = knobs.text("artist")) options.artist = *artist;
    if (auto album = knobs.text("album")) options.album = *album;
    if (auto art = knobs.text("art")) options.art = *art;
    return options;
}

std::string_view command_name(MediaCommand command) {
    switch (command) {
        case MediaCommand::play_pause: return "play_pause";
        case MediaCommand::next: return "next";
        case MediaCommand::prev: return "prev";
    }
    return "";
}

}  // namespace

std::expected<SimMedia::Options, std::string> SimMedia::options_from_knobs(std::string_view knobs) {
    auto parsed = SimKnobs::parse(knobs);
    if (!parsed) return std::unexpected(std::string(kVariable) + ": " + parsed.error());
    auto options = read_options(*parsed);
    if (!options) return std::unexpected(std::string(kVariable) + ": " + options.error());
    return options;
}

std::unique_ptr<SimMedia> SimMedia::from_environment() {
    const char* knobs = std::getenv(kVariable.data());
    auto options = options_from_knobs(knobs ? knobs : "");
    if (!options) {
        log_line("error", "media", options.error() + "; using the defaults");
        return std::make_unique<SimMedia>();
    }
    return std::make_unique<SimMedia>(std::move(*options));
}

std::optional<MediaProperties> SimMedia::current_session() {
    std::lock_guard guard(mutex_);
    if (options_.titles.empty()) return std::nullopt;
    MediaProperties properties{options_.titles[track_ % options_.titles.size()], options_.artist, options_.album,
                               options_.playing, std::nullopt};
    if (!options_.art.empty()) {
        if (auto art = read_artwork(options_.art)) properties.artwork = std::move(*art);
    }
    return properties;
}

bool SimMedia::control_current_session(MediaCommand command) {
    std::lock_guard guard(mutex_);
    commands_.push_back(command);
    log_line("info", "media", "simulated " + std::string(command_name(command)));
    if (!options_.control || options_.titles.empty()) return false;
    const std::size_t count = options_.titles.size();
    switch (command) {
        case MediaCommand::play_pause: options_.playing = !options_.playing; break;
        case MediaCommand::next: track_ = (track_ + 1) % count; break;
        case MediaCommand::prev: track_ = (track_ + count - 1) % count; break;
    }
    return true;
}

std::vector<MediaCommand> SimMedia::commands() const {
    std::lock_guard guard(mutex_);
    return commands_;
}

}  // namespace vl
