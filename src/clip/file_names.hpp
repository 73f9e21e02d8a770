// File names of clipboard transfers: the name of a received file as the pad
// offered it, made safe to create in the received-files folder; the next
// free name when it is taken; the part file it is written to; and the MIME
// type a listed file is sent with. Pure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

inline constexpr std::size_t kUploadNameMaxChars = 120;
inline constexpr int kLastNumberedName = 999;

// Keeps the last path component; drops control characters and "*:<>?|;
// keeps 120 characters; trims white space and leading dots; "file" when
// nothing is left; then cuts it to kUploadNameMaxBytes on a character
// boundary, keeping its extension. The result never names a folder or
// leaves its folder, and with a number and ".part" added it is still a
// name the file system takes.
std::string sanitize_upload_name(std::string_view name);

// The name itself when `taken` says it is free, else "stem (n).ext" for the
// first free n from 2 to 999; nullopt when all are taken.
std::optional<std::string> unique_file_name(std::string_view name,
                                            const std::function<bool(const std::string&)>& taken);

// "photo.png" -> "photo.png.part", "notes" -> "notes.part".
std::string part_file_name(std::string_view name);

// By the lower-cased last extension; "application/octet-stream" otherwise.
std::string_view mime_for_name(std::string_view name);

}  // namespace vl
