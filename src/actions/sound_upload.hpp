// A pad's "sound_upload": the file is checked, stored in the sounds folder
// of the configuration directory under a name made of the button id and the
// time, earlier uploads for the button are removed, the dashboard is told
// ("sound-imported") and the sound is played once as a preview. A failure
// reaches every pad as an error toast. Only a stored sound button of the
// layout may receive a sound.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "actions/sound_upload_rules.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

// Writes the upload into `sounds_folder` (created when missing) and removes
// the earlier uploads for its button; the new file's path. The file is
// written to a private temporary file and renamed over its name, so a
// symbolic link in its place is replaced, never followed. Blocking.
std::expected<std::filesystem::path, std::string> store_sound_upload(const std::filesystem::path& sounds_folder,
                                                                     const SoundUpload& upload,
                                                                     std::int64_t unix_millis);

// The task of one "sound_upload" message.
boost::asio::awaitable<void> import_sound_upload(App& app, Json payload);

}  // namespace vl
