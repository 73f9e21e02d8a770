#include "actions/sound_upload.hpp"

#include <cerrno>
#include <exception>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actions/sound_playback.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "util/clock.hpp"
#include "util/error_text.hpp"
#include "util/os_error.hpp"

namespace vl {
namespace {


std::expected<void, std::error_code> write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        written += static_cast<std::size_t>(n);
    }
    return {};
}

// A new file of its own in the folder (created exclusively, so nothing that
// is there is opened), filled, then renamed over `target`.
std::expected<void, std::error_code> write_by_rename(const std::filesystem::path& folder,
                                                     const std::filesystem::path& target,
                                                     const std::vector<std::uint8_t>& bytes) {
    std::string staging = (folder / ".upload-XXXXXX").string();
    int fd = ::mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    auto written = write_all(fd, bytes);
    if (written && ::fchmod(fd, 0644) != 0) written = std::unexpected(last_error());
    if (::close(fd) != 0 && written) written = std::unexpected(last_error());
    if (written && ::rename(staging.c_str(), target.c_str()) != 0) written = std::unexpected(last_error());
    if (!written) ::unlink(staging.c_str());
    return written;
}

// Removes what earlier uploads stored for the button; nothing here fails the upload.
void remove_earlier_uploads(const std::filesystem::path& folder, const std::filesystem::path& kept,
                            std::string_view stored_id) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (path == kept || !is_earlier_upload(path.filename().native(), stored_id)) continue;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

std::expected<std::filesystem::path, std::string> import_blocking(LayoutOwner& layout, const ConfigDir& config_dir,
                                                                  const Json& payload, std::int64_t unix_millis) {
    auto upload = read_sound_upload(payload, [&](std::string_view id) {
        return names_stored_sound_button(layout.current(config_dir)->usable(), id);
    });
    if (!upload) return std::unexpected(upload.error());
    if (!config_dir) return std::unexpected("No config dir: " + config_dir.error());
    return store_sound_upload(*config_dir / "sounds", *upload, unix_millis);
}

Json error_toast_for(std::string button_id, std::string error) {
    return Json{{"buttonId", std::move(button_id)}, {"error", std::move(error)}, {"kind", "error"}};
}

}  // namespace

std::expected<std::filesystem::path, std::string> store_sound_upload(const std::filesystem::path& sounds_folder,
                                                                     const SoundUpload& upload,
                                                                     std::int64_t unix_millis) {
    std::error_code ec;
    std::filesystem::create_directories(sounds_folder, ec);
    if (ec) return std::unexpected("Could not create sounds folder: " + io_error_text(ec));
    auto target = sounds_folder / sound_file_name(upload.stored_id, unix_millis, upload.extension);
    if (auto written = write_by_rename(sounds_folder, target, upload.bytes); !written) {
        return std::unexpected("Could not save sound file: " + io_error_text(written.error()));
    }
    remove_earlier_uploads(sounds_folder, target, upload.stored_id);
    return target;
}

boost::asio::awaitable<void> import_sound_upload(App& app, Json payload) {
    std::string button_id = upload_button_id(payload);
    std::expected<std::filesystem::path, std::string> stored;
    try {
        stored = co_await run_blocking(app.runtime.blocking_pool(), [&app, &payload] {
            return import_blocking(app.core.layout, app.config_dir(), payload, app.clock.unix_millis());
        });
    } catch (const std::exception& e) {
        stored = std::unexpected(std::string("Could not save sound file: ") + e.what());
    }
    if (!stored) {
        co_await app.link->WS_HUB.broadcast_toast(error_toast_for(std::move(button_id), stored.error()));
        co_return;
    }
    std::string path = stored->string();
    app.shell.emit("sound-imported", Json{{"buttonId", button_id}, {"path", path}});
    co_await play_sound_action(app, path);
}

}  // namespace vl
