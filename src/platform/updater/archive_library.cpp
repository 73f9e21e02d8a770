#include "platform/updater/archive_library.hpp"

#include "platform/shared_library.hpp"

namespace vl {
namespace {

// The soname of the ABI that <archive.h> describes.
constexpr const char* kArchiveSoname = "libarchive.so.13";

std::expected<ArchiveLibrary, std::string> load_archive() {
    return open_library_table<ArchiveLibrary>(kArchiveSoname, [](SharedLibrary& lib, ArchiveLibrary& t) {
        return lib.bind(t.read_new, "archive_read_new") &&
               lib.bind(t.read_support_filter_gzip, "archive_read_support_filter_gzip") &&
               lib.bind(t.read_support_format_tar, "archive_read_support_format_tar") &&
               lib.bind(t.read_open_memory, "archive_read_open_memory") &&
               lib.bind(t.read_next_header, "archive_read_next_header") &&
               lib.bind(t.read_data, "archive_read_data") && lib.bind(t.read_free, "archive_read_free") &&
               lib.bind(t.error_string, "archive_error_string") &&
               lib.bind(t.entry_pathname, "archive_entry_pathname") &&
               lib.bind(t.entry_filetype, "archive_entry_filetype") && lib.bind(t.entry_perm, "archive_entry_perm");
    });
}

}  // namespace

std::expected<const ArchiveLibrary*, std::string> archive_library() {
    static const auto loaded = load_archive();
    return kept_table(loaded);
}

}  // namespace vl
