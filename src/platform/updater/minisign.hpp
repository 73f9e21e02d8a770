// Verification of minisign signatures: an Ed25519 public key with its key id,
// and signature files of the prehashed form (the signature is over the
// BLAKE2b-512 hash of the file), whose trusted comment is bound to it by a
// second, global signature.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vl {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// A public key from the text of a minisign public-key file (comment line and
// key line) or from that text encoded once more in Base64, as it is compiled in.
std::expected<MinisignKey, std::string> parse_minisign_key(std::string_view text);

// A signature from the text of a signature file, or from that text in Base64.
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text);

// Checks that `signature` was made over `message` by `key`; the error says which check failed.
std::expected<void, std::string> verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                                                 std::string_view message);

// Parses the signature text and verifies it.
std::expected<void, std::string> verify_minisign_text(const MinisignKey& key, std::string_view signature_text,
                                                      std::string_view message);

}  // namespace vl
