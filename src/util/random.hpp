// Random bytes from the operating system only (never a seeded generator).
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace vl {

// Fills `out` from getrandom(2); an error text when the OS cannot supply them.
std::expected<void, std::string> os_random_bytes(std::span<std::byte> out);

// `byte_count` random bytes as lower-case hex.
std::expected<std::string, std::string> random_hex(std::size_t byte_count);

}  // namespace vl
