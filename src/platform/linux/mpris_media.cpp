#include "platform/linux/mpris_media.hpp"

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/linux/sd_bus_library.hpp"
#include "platform/media_artwork.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr const char* kPlayerPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr std::uint64_t kCallTimeoutUsec = 2'000'000;
constexpr const char* kChangeMatch =
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'";

// Owns a message reference and an error for one call.
struct Reply {
    sd_bus_message* message = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        sdbus().message_unref(message);
        sdbus().error_free(&error);
    }
};

std::optional<std::string> string_property(sd_bus* bus, const std::string& name, const char* property) {
    Reply reply;
    char* value = nullptr;
    if (sdbus().get_property_string(bus, name.c_str(), kObjectPath, kPlayerInterface, property, &reply.error, &value) <
        0) {
        return std::nullopt;
    }
    std::string text(value ? value : "");
    free(value);
    return text;
}

std::optional<bool> bool_property(sd_bus* bus, const std::string& name, const char* property) {
    Reply reply;
    int value = 0;
    if (sdbus().get_property_trivial(bus, name.c_str(), kObjectPath, kPlayerInterface, property, &reply.error, 'b',
                                    &value) < 0) {
        return std::nullopt;
    }
    return value != 0;
}

std::optional<std::string> name_owner(sd_bus* bus, const char* name) {
    Reply reply;
    if (sdbus().call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", &reply.error, &reply.message, "s", name) < 0) {
        return std::nullopt;
    }
    const char* owner = nullptr;
    if (sdbus().message_read(reply.message, "s", &owner) < 0 || owner == nullptr) return std::nullopt;
    return std::string(owner);
}

std::string joined(char** texts) {
    std::string out;
    for (char** at = texts; at && *at; ++at) {
        if (!out.empty()) out += ", ";
        out += *at;
    }
    return out;
}

// One entry's variant: a text for the text keys, the artists as a list or a
// text; anything else is skipped.
int read_metadata_value(sd_bus_message* m, std::string_view key, MediaProperties& out, std::string& art_url) {
    char type = 0;
    const char* contents = nullptr;
    int r = sdbus().message_peek_type(m, &type, &contents);
    if (r < 0) return r;
    std::string_view signature = contents ? contents : "";
    std::string* text_target = key == "xesam:title"    ? &out.title
                               : key == "xesam:album"  ? &out.album
                               : key == "mpris:artUrl" ? &art_url
                               : key == "xesam:artist" ? &out.artist
                                                       : nullptr;
    if (text_target && signature == "s") {
        const char* value = nullptr;
        r = sdbus().message_read(m, "v", "s", &value);
        if (r >= 0 && value) *text_target = value;
        return r;
    }
    if (key == "xesam:artist" && signature == "as") {
        r = sdbus().message_enter_container(m, 'v', "as");
        if (r < 0) return r;
        char** artists = nullptr;
        r = sdbus().message_read_strv(m, &artists);
        if (r >= 0) out.artist = joined(artists);
        for (char** at = artists; at && *at; ++at) free(*at);
        free(artists);
        if (r < 0) return r;
        return sdbus().message_exit_container(m);
    }
    return sdbus().message_skip(m, "v");
}

// Metadata (a{sv}) into title, artist, album and the art URL; false when it
// cannot be read.
bool read_metadata(sd_bus* bus, const std::string& name, MediaProperties& out, std::string& art_url) {
    Reply reply;
    if (sdbus().get_property(bus, name.c_str(), kObjectPath, kPlayerInterface, "Metadata", &reply.error,
                            &reply.message, "a{sv}") < 0) {
        return false;
    }
    sd_bus_message* m = reply.message;
    if (sdbus().message_enter_container(m, 'a', "{sv}") < 0) return false;
    while (true) {
        int r = sdbus().message_enter_container(m, 'e', "sv");
        if (r < 0) return false;
        if (r == 0) break;
        const char* key = nullptr;
        if (sdbus().message_read(m, "s", &key) < 0 || key == nullptr) return false;
        if (read_metadata_value(m, key, out, art_url) < 0) return false;
        if (sdbus().message_exit_container(m) < 0) return false;
    }
    return sdbus().message_exit_container(m) >= 0;
}

const char* method_for(MediaCommand command) {
    switch (command) {
        case MediaCommand::play_pause: return "PlayPause";
        case MediaCommand::next: return "Next";
        case MediaCommand::prev: return "Previous";
    }
    return "";
}

}  // namespace

std::unique_ptr<MprisMedia> MprisMedia::connect() {
    std::unique_ptr<MprisMedia> media(new MprisMedia());
    std::lock_guard guard(media->mutex_);
    media->ensure_connected();
    return media;
}

MprisMedia::~MprisMedia() { disconnect(); }

bool MprisMedia::ensure_connected() {
    if (bus_ && sdbus().is_open(bus_) > 0) return true;
    disconnect();
    if (auto library = sd_bus_library(); !library) {
        attachment_.note_missing(library.error());
        return false;
    }
    sd_bus* bus = nullptr;
    int r = sdbus().open_user(&bus);
    if (r < 0) {
        attachment_.note_missing(os_error_text(-r));
        return false;
    }
    sdbus().set_method_call_timeout(bus, kCallTimeoutUsec);
    r = sdbus().add_match(bus, &match_, kChangeMatch, &MprisMedia::on_properties_changed, this);
    if (r < 0) {
        log_line("warn", "media", "session bus: cannot watch the players: " + os_error_text(-r));
        sdbus().flush_close_unref(bus);
        return false;
    }
    bus_ = bus;
    attachment_.note_reached();
    return true;
}

void MprisMedia::disconnect() {
    if (match_) match_ = sdbus().slot_unref(match_);
    if (bus_) bus_ = sdbus().flush_close_unref(bus_);
    last_change_.clear();
    last_status_.clear();
}

int MprisMedia::on_properties_changed(sd_bus_message* message, void* self, sd_bus_error*) {
    if (const char* sender = sdbus().message_get_sender(message)) static_cast<MprisMedia*>(self)->note_change(sender);
    return 0;
}

void MprisMedia::note_change(const std::string& owner) { last_change_[owner] = ++changes_; }

void MprisMedia::drain_signals() {
    while (sdbus().process(bus_, nullptr) > 0) {
    }
}

std::vector<MprisMedia::Player> MprisMedia::list_players() {
    std::vector<Player> players;
    char** names = nullptr;
    if (sdbus().list_names(bus_, &names, nullptr) < 0) return players;
    for (char** at = names; at && *at; ++at) {
        std::string_view name(*at);
        if (name.starts_with(kPlayerPrefix)) {
            auto owner = name_owner(bus_, *at);
            auto status = string_property(bus_, *at, "PlaybackStatus");
            if (owner) players.push_back({std::string(name), *owner, status.value_or("")});
        }
        free(*at);
    }
    free(names);
    return players;
}

std::optional<MprisMedia::Player> MprisMedia::choose_current() {
    if (!ensure_connected()) return std::nullopt;
    drain_signals();
    std::vector<Player> players = list_players();
    std::set<std::string> present;
    for (const Player& player : players) {
        present.insert(player.owner);
        auto seen = last_status_.find(player.owner);
        if (seen == last_status_.end() || seen->second != player.status) note_change(player.owner);
        last_status_[player.owner] = player.status;
    }
    std::erase_if(last_status_, [&](const auto& entry) { return !present.contains(entry.first); });
    std::erase_if(last_change_, [&](const auto& entry) { return !present.contains(entry.first); });
    // Playing first; among equals, the latest change.
    auto rank = [&](const Player& player) {
        return std::pair(player.status == "Playing", last_change_[player.owner]);
    };
    auto best = std::max_element(players.begin(), players.end(),
                                 [&](const Player& a, const Player& b) { return rank(a) < rank(b); });
    if (best == players.end()) return std::nullopt;
    return *best;
}

std::optional<MediaProperties> MprisMedia::current_session() {
    std::lock_guard guard(mutex_);
    auto player = choose_current();
    if (!player) return std::nullopt;
    MediaProperties properties;
    properties.playing = player->status == "Playing";
    std::string art_url;
    if (!read_metadata(bus_, player->name, properties, art_url)) {
        properties = MediaProperties{};
        properties.playing = player->status == "Playing";
        art_url.clear();
    }
    if (!art_url.empty()) {
        auto artwork = read_artwork(art_url);
        if (artwork) {
            properties.artwork = std::move(*artwork);
        } else {
            log_line("debug", "media", "no artwork: " + artwork.error());
        }
    }
    return properties;
}

bool MprisMedia::control_current_session(MediaCommand command) {
    std::lock_guard guard(mutex_);
    auto player = choose_current();
    if (!player) return false;
    const char* ability = "CanGoNext";
    if (command == MediaCommand::play_pause) ability = player->status == "Playing" ? "CanPause" : "CanPlay";
    if (command == MediaCommand::prev) ability = "CanGoPrevious";
    if (bool_property(bus_, player->name, ability) != true) return false;
    Reply reply;
    return sdbus().call_method(bus_, player->name.c_str(), kObjectPath, kPlayerInterface, method_for(command),
                              &reply.error, &reply.message, "") >= 0;
}

}  // namespace vl
