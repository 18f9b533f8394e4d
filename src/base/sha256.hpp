// SHA-256 (FIPS 180-4) of a text, for the shard a fare's id belongs to: the same on every machine
// and in every version, and computable by any other tool.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vesk::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);

// The first 8 bytes of the digest, read as a big-endian unsigned 64-bit integer.
std::uint64_t sha256_prefix(std::string_view bytes);

}  // namespace vesk::base
