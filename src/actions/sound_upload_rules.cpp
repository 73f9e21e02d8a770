#include "actions/sound_upload_rules.hpp"

#include "actions/press_check.hpp"
#include "actions/sound_file.hpp"
#include "util/base64.hpp"
#include "util/hex.hpp"
#include "util/sha256.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::size_t kMaxStoredId = 64;
constexpr char kLossyIdMark = '=';
constexpr std::size_t kLossyIdDigestBytes = 8;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_id_character(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

std::string text_or_empty(const Json& payload, const char* key) {
    if (!payload.is_object()) return {};
    auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace

std::string stored_sound_id(std::string_view button_id) {
    std::string id;
    for (char c : button_id) {
        if (id.size() == kMaxStoredId) break;
        if (is_id_character(c)) id += c;
    }
    // An id that lost characters on the way ("s.1" and "s1", or two long ids
    // alike in their first 64) would share its files with another button:
    // it gets a mark of the whole id, after a character that no kept id has.
    if (id.empty() || id == button_id) return id;
    id += kLossyIdMark;
    Sha256Digest digest = sha256(button_id);
    for (std::size_t i = 0; i < kLossyIdDigestBytes; ++i) append_lower_hex(id, digest[i]);
    return id;
}

std::string upload_button_id(const Json& payload) { return text_or_empty(payload, "buttonId"); }

std::expected<SoundUpload, std::string> read_sound_upload(const Json& payload, const SoundButtonCheck& is_sound_button) {
    SoundUpload upload;
    upload.button_id = upload_button_id(payload);
    std::string name = text_or_empty(payload, "name");
    std::string data = text_or_empty(payload, "data");
    upload.stored_id = stored_sound_id(upload.button_id);
    if (upload.stored_id.empty()) return std::unexpected("Sound upload has no button id");
    if (!is_sound_button(upload.button_id)) return std::unexpected(std::string(kNotASoundButton));
    upload.extension = lower_path_extension(name);
    if (!is_supported_sound_extension(upload.extension)) return std::unexpected("Unsupported sound file type");
    if (data.size() > kMaxSoundUploadBase64) return std::unexpected("Sound file is too large (max 8 MB)");
    auto bytes = base64_decode(data);
    if (!bytes) return std::unexpected("Sound upload is not valid base64");
    if (bytes->empty()) return std::unexpected("Sound file is empty");
    upload.bytes = std::move(*bytes);
    return upload;
}

std::string sound_file_name(std::string_view stored_id, std::int64_t unix_millis, std::string_view extension) {
    std::string name(stored_id);
    name.append("-").append(std::to_string(unix_millis < 0 ? 0 : unix_millis)).append(".").append(extension);
    return name;
}

bool is_earlier_upload(std::string_view file_name, std::string_view stored_id) {
    if (valid_utf8(file_name) != file_name) return false;
    if (!file_name.starts_with(stored_id) || file_name.substr(stored_id.size(), 1) != "-") return false;
    std::string_view rest = file_name.substr(stored_id.size() + 1);
    std::string_view digits = rest.substr(0, rest.find('.'));
    if (digits.empty()) return false;
    for (char c : digits) {
        if (!is_ascii_digit(c)) return false;
    }
    return true;
}

bool names_stored_sound_button(const Json& layout, std::string_view button_id) {
    for (const Json* button : stored_buttons(layout, button_id)) {
        auto type = button->find("actionType");
        if (type != button->end() && type->is_string() && type->get_ref<const std::string&>() == "sound") return true;
    }
    return false;
}

}  // namespace vl
