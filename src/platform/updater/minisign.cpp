#include "platform/updater/minisign.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sodium.h>

#include "util/base64.hpp"

namespace vl {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Bounds that no genuine key or signature file comes near.
constexpr std::size_t kMaxText = 8192;

std::string_view trim_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(trim_line_end(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The file text itself, or the file text once more in Base64.
std::expected<std::string, std::string> file_text(std::string_view text, std::string_view what) {
    if (text.size() > kMaxText) return std::unexpected(std::string(what) + " is too long");
    if (text.starts_with(kUntrustedPrefix)) return std::string(text);
    std::string compact;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != ' ') compact.push_back(c);
    auto decoded = base64_decode(compact);
    if (!decoded) return std::unexpected(std::string(what) + " is neither minisign text nor Base64 of it");
    std::string inner(decoded->begin(), decoded->end());
    if (!inner.starts_with(kUntrustedPrefix)) return std::unexpected(std::string(what) + " has no comment line");
    return inner;
}

template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, std::string> decode_exact(std::string_view line, std::string_view what) {
    auto bytes = base64_decode(line);
    if (!bytes || bytes->size() != N) return std::unexpected(std::string(what) + " is malformed");
    std::array<std::uint8_t, N> out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::expected<MinisignKey, std::string> parse_minisign_key(std::string_view text) {
    auto whole = file_text(text, "the public key");
    if (!whole) return std::unexpected(whole.error());
    auto lines = lines_of(*whole);
    if (lines.size() != 2) return std::unexpected("the public key must be a comment line and a key line");
    auto raw = decode_exact<42>(lines[1], "the public key");
    if (!raw) return std::unexpected(raw.error());
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return std::unexpected("the public key is not an Ed25519 key");
    MinisignKey key;
    std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
    std::copy_n(raw->begin() + 10, 32, key.public_key.begin());
    return key;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
    auto whole = file_text(text, "the signature");
    if (!whole) return std::unexpected(whole.error());
    auto lines = lines_of(*whole);
    if (lines.size() != 4) return std::unexpected("the signature must have four lines");
    auto raw = decode_exact<74>(lines[1], "the signature");
    if (!raw) return std::unexpected(raw.error());
    // Only the prehashed form: the legacy form would hash nothing and sign the whole file.
    if ((*raw)[0] != 'E' || (*raw)[1] != 'D') return std::unexpected("the signature is not of the prehashed (ED) form");
    if (!lines[2].starts_with(kTrustedPrefix)) return std::unexpected("the signature has no trusted comment");
    auto global = decode_exact<64>(lines[3], "the global signature");
    if (!global) return std::unexpected(global.error());
    MinisignSignature sig;
    std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
    std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    sig.global_signature = *global;
    return sig;
}

std::expected<void, std::string> verify_minisign(const MinisignKey& key, const MinisignSignature& sig,
                                                 std::string_view message) {
    if (!sodium_ready()) return std::unexpected("libsodium could not be initialised");
    if (sig.key_id != key.key_id) return std::unexpected("the signature was made with another key");
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    if (crypto_sign_verify_detached(sig.signature.data(), hash.data(), hash.size(), key.public_key.data()) != 0)
        return std::unexpected("the signature does not match");
    std::vector<std::uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
    signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                    key.public_key.data()) != 0)
        return std::unexpected("the trusted comment's signature does not match");
    return {};
}

std::expected<void, std::string> verify_minisign_text(const MinisignKey& key, std::string_view signature_text,
                                                      std::string_view message) {
    auto sig = parse_minisign_signature(signature_text);
    if (!sig) return std::unexpected(sig.error());
    return verify_minisign(key, *sig, message);
}

}  // namespace vl
