// libarchive's functions that the updater uses, from the library opened at
// the first update archive: only installing an update needs it and its
// dependencies, so a start does not map them.
#pragma once

#include <expected>
#include <string>

#include <archive.h>
#include <archive_entry.h>

namespace vl {

struct ArchiveLibrary {
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip;
    decltype(&::archive_read_support_format_tar) read_support_format_tar;
    decltype(&::archive_read_open_memory) read_open_memory;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_filetype) entry_filetype;
    decltype(&::archive_entry_perm) entry_perm;
};

// The library, or why it cannot be loaded.
std::expected<const ArchiveLibrary*, std::string> archive_library();

}  // namespace vl
