#include "core/config_files.hpp"

#include <fmt/format.h>

#include "util/error_text.hpp"
#include "util/file_io.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

std::string failure(std::string_view what, const std::error_code& error) {
    return fmt::format("{}: {}", what, io_error_text(error));
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_config_dir(const ConfigDir& config_dir) {
    if (!config_dir) return std::unexpected(fmt::format("Failed to resolve AppConfig: {}", config_dir.error()));
    return *config_dir;
}

std::optional<std::string> create_config_dir(const std::filesystem::path& dir) {
    if (auto made = make_directories(dir); !made) return failure("Failed creating directory", made.error());
    return std::nullopt;
}

bool is_missing_file(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

std::optional<std::string> write_staged(const std::filesystem::path& staging, const std::filesystem::path& target,
                                        std::string_view text, const StagedWriteTexts& texts,
                                        const std::function<void()>& committed) {
    if (auto written = write_file_synced(staging, text); !written) {
        return failure(texts.staging_failed, written.error());
    }
    if (auto renamed = rename_file(staging, target); !renamed) {
        return failure(texts.commit_failed, renamed.error());
    }
    // The rename is the commit: the file holds the new text whatever follows.
    if (committed) committed();
    if (auto synced = sync_folder(target.parent_path()); !synced) {
        log_line("warn", "app",
                 fmt::format("{} is written, but its folder could not be synced: {}", target.filename().string(),
                             io_error_text(synced.error())));
    }
    return std::nullopt;
}

}  // namespace vl
