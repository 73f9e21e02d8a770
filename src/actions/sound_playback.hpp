// Sound buttons: the file is checked, opened on a thread of its own and
// played there to its end. The action succeeds once the file is open; it
// does not wait for the sound, nothing stops one, and any number may play
// at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "platform/sound.hpp"

namespace vl {

struct App;

// Names for the sounds of a run: "velmora1", "velmora2" …, never reused.
class SoundAliases {
public:
    std::string take();

private:
    std::atomic<std::uint64_t> next_{1};
};

inline constexpr std::chrono::milliseconds kSoundOpenWait{3000};

// Starts the sound's thread and waits at most `open_wait` for its open.
// Blocking. A null port cannot open anything.
ActionResult play_sound_file(std::shared_ptr<SoundPort> port, SoundAliases& aliases, std::string path,
                             std::chrono::milliseconds open_wait = kSoundOpenWait);

// Checks the button's path and plays it from the blocking pool.
boost::asio::awaitable<ActionResult> play_sound_action(App& app, std::string_view app_path);

}  // namespace vl
