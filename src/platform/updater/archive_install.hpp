// Installing an update archive (a gzip-compressed tar of the program's
// files: the executable and any module beside it) into the program's folder.
//
// Every file is first written in full to a new file created exclusively
// beside the installed ones; only when all of them are written is each
// renamed over its old one. Anything that fails before that removes what was
// staged and leaves the installed files as they were.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct ArchiveFile {
    std::string name;  // a plain file name: no folder, no "." or ".."
    std::string content;
    bool executable = false;
};

// The regular files of the archive; any other entry (folder, link, device,
// a name with a path) refuses the archive as a whole.
std::expected<std::vector<ArchiveFile>, std::string> read_update_archive(std::string_view bytes);

// Installs the files into `folder`; the archive must carry `required_name`
// (the executable), so the restart runs the new version.
std::expected<void, std::string> install_update_files(const std::filesystem::path& folder,
                                                      const std::vector<ArchiveFile>& files,
                                                      std::string_view required_name);

}  // namespace vl
