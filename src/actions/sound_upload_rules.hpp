// The rules of a pad's sound upload that need no file system: reading and
// checking the payload, the stored file's name, which older files an upload
// replaces, and which buttons may receive one. Pure but for the button check
// the caller hands in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace vl {

// The Base64 length of 8 MiB.
inline constexpr std::size_t kMaxSoundUploadBase64 = 11'184'812;

inline constexpr std::string_view kNotASoundButton = "Sound upload is not for a sound button";

struct SoundUpload {
    std::string button_id;  // as received
    std::string stored_id;
    std::string extension;
    std::vector<std::uint8_t> bytes;
};

// ASCII letters, digits, "_" and "-" of the id, in order, at most 64; when
// that is not the whole id, followed by "=" and 16 hex digits of the id's
// SHA-256, so that no two ids share a stored id. Empty when no character is
// kept.
std::string stored_sound_id(std::string_view button_id);

// The payload's button id (absent or not a text: empty), for the error toast.
std::string upload_button_id(const Json& payload);

// Whether a received button id names a button that may receive a sound.
using SoundButtonCheck = std::function<bool(std::string_view button_id)>;

// Reads and checks the payload; the first failing check's text. The button
// is checked right after its id, before the file's type, size and contents.
std::expected<SoundUpload, std::string> read_sound_upload(const Json& payload, const SoundButtonCheck& is_sound_button);

// "<stored id>-<milliseconds>.<extension>"; a time before 1970 counts as 0.
std::string sound_file_name(std::string_view stored_id, std::int64_t unix_millis, std::string_view extension);

// Whether a file of the sounds folder was stored by an earlier upload for
// the stored id: valid UTF-8, "<stored id>-", then one or more digits up to
// the first "." or the end.
bool is_earlier_upload(std::string_view file_name, std::string_view stored_id);

// Whether the layout stores a button of action type "sound" with this id.
bool names_stored_sound_button(const Json& layout, std::string_view button_id);

}  // namespace vl
