#include "actions/sound_playback.hpp"

#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include <fmt/format.h>

#include "actions/action_state.hpp"
#include "actions/sound_file.hpp"
#include "core/app.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The sound's own thread: open, report the open, play to the end, close.
// A failed open ends it; the caller may have stopped waiting long ago.
void sound_player_thread(std::shared_ptr<SoundPort> port, std::string path, std::string alias,
                         std::promise<std::uint32_t> opened) {
    std::uint32_t code = port->open(alias, path);
    opened.set_value(code);
    if (code != 0) return;
    if (std::uint32_t played = port->play_wait(alias); played != 0) {
        log_line("warn", "sound", fmt::format("playback failed (GStreamer error {})", played));
    }
    port->close(alias);
}

// The checks of a button's path, in order: the type, then the file.
std::optional<std::string> check_sound_path(const std::string& path) {
    if (!is_supported_sound_extension(lower_path_extension(path))) return "Unsupported sound file type";
    if (!is_regular_file(path)) return "Sound file not found";
    return std::nullopt;
}

}  // namespace

std::string SoundAliases::take() { return "velmora" + std::to_string(next_.fetch_add(1)); }

ActionResult play_sound_file(std::shared_ptr<SoundPort> port, SoundAliases& aliases, std::string path,
                             std::chrono::milliseconds open_wait) {
    if (path.find('"') != std::string::npos) return std::unexpected("Sound file path contains a quote");
    std::string alias = aliases.take();
    if (!port) return std::unexpected(fmt::format("Could not open sound file (GStreamer error {})", kNoSoundPlayer));
    std::promise<std::uint32_t> opened;
    std::future<std::uint32_t> open_result = opened.get_future();
    try {
        std::thread(sound_player_thread, std::move(port), std::move(path), std::move(alias), std::move(opened)).detach();
    } catch (const std::system_error&) {
        return std::unexpected("Sound player did not respond");
    }
    if (open_result.wait_for(open_wait) != std::future_status::ready) return std::unexpected("Sound player did not respond");
    if (std::uint32_t code = open_result.get(); code != 0) {
        return std::unexpected(fmt::format("Could not open sound file (GStreamer error {})", code));
    }
    return {};
}

boost::asio::awaitable<ActionResult> play_sound_action(App& app, std::string_view app_path) {
    std::string path = clean_sound_path(app_path);
    std::optional<std::string> problem = check_sound_path(path);
    if (problem) co_return std::unexpected(*problem);
    std::shared_ptr<SoundPort> port = app.ports.sound;
    SoundAliases& aliases = app.actions->sound_aliases;
    // References only: g++ 12 destroys a blocking job's closure twice when it
    // owns anything (a string, a shared pointer); this frame outlives the job.
    auto play = [&port, &aliases, &path]() -> ActionResult {
        try {
            return play_sound_file(port, aliases, path);
        } catch (const std::exception& e) {
            return std::unexpected(std::string("Sound task failed: ") + e.what());
        }
    };
    ActionResult played = co_await run_blocking(app.runtime.blocking_pool(), play);
    co_return played;
}

}  // namespace vl
