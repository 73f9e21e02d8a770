// Received files: the folder they are saved in, and the way a file gets
// there. It is written to a part file that is created exclusively (never
// through a symlink, never over another file) next to its final name, and
// moved onto a free final name only once it is complete, again without
// replacing anything. Blocking calls, made from the connection's task.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vl {

inline constexpr std::string_view kReceivedFolderName = "Velmora";
inline constexpr std::string_view kNoFreeFileName = "natv.clipWrite|no free file name";

class PartFile {
public:
    // Opens the folder (creating it and its parents) and creates the part
    // file of the first free name for `name`; a "natv.clipWrite" error text.
    static std::expected<PartFile, std::string> create(const std::filesystem::path& folder, std::string_view name);

    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    // Removes the part file unless it was committed.
    ~PartFile();

    // Writes the bytes whole; the OS error text on failure.
    std::expected<void, std::string> write(std::string_view bytes);

    // Closes the part file and renames it onto the final name, or onto the
    // next free one when another file took that name meanwhile. The final
    // path, or a "natv.clipWrite" error text (the part file then stays).
    std::expected<std::filesystem::path, std::string> commit();

    const std::filesystem::path& folder() const { return folder_; }

private:
    PartFile(std::filesystem::path folder, int folder_fd, int fd, std::string name)
        : folder_(std::move(folder)), folder_fd_(folder_fd), fd_(fd), name_(std::move(name)) {}
    void close_file();

    std::filesystem::path folder_;
    int folder_fd_ = -1;
    int fd_ = -1;
    std::string name_;  // the final name it was created for
    bool keep_ = false;  // committed, or left in place after a failed rename
};

// Removes the part files that uploads of an earlier run left in `folder`
// (a kill in the middle of one): regular files of this user whose names end
// in ".part". Returns how many went. Called at start-up, before any upload
// of this run can have made one.
std::size_t remove_part_files(const std::filesystem::path& folder);

}  // namespace vl
