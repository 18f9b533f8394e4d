/*
 * Computes SHA-256 in one pass: whole 64-byte blocks of the input go straight to compress. The
 * remaining bytes are then padded in a local buffer of one or two blocks, and the eight state
 * words are written out big-endian as the digest. sha256_prefix reduces that digest to its first
 * eight bytes as one integer.
 */
#include "base/sha256.hpp"

#include <bit>
#include <cstddef>
#include <cstring>

namespace vesk::base {

namespace {

constexpr std::uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t initial_state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Reads four bytes with the first as the most significant, so 01 02 03 04 gives 0x01020304.
std::uint32_t big_endian_word(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Expands the block's 16 words into a 64-word schedule, runs 64 rounds on copies of the state and
// adds the copies back into state, so each block's result depends on every block before it and
// blocks must come in order.
void compress(std::uint32_t (&state)[8], const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = big_endian_word(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 =
            std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 =
            std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t temp1 = h + s1 + choice + round_constants[t] + w[t];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t temp2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + temp1;
        d = c;
        c = b;
        b = a;
        a = temp1 + temp2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) {
    std::uint32_t state[8];
    std::memcpy(state, initial_state, sizeof state);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t at = 0;
    // at never exceeds the size, so the unsigned subtraction cannot wrap; a 130-byte input gives
    // two blocks here and leaves 2 bytes.
    for (; bytes.size() - at >= 64; at += 64) compress(state, data + at);
    // The rest, the 0x80 that ends the message, zeros, and its length in bits, in one or two
    // blocks.
    std::uint8_t tail[128] = {};
    const std::size_t rest = bytes.size() - at;
    // tail starts zeroed, so only the copied rest, the 0x80 and the length need writing.
    std::memcpy(tail, data + at, rest);
    tail[rest] = 0x80;
    // The 0x80 and the 8-byte length must fit after the rest, so 55 bytes need 64 and 56 bytes
    // need 128; an empty input gives one block holding 0x80 and zeros.
    const std::size_t tail_size = rest + 1 + 8 <= 64 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    // The bit length fills the last 8 bytes of the tail, most significant byte first.
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t block = 0; block < tail_size; block += 64) compress(state, tail + block);

    Sha256Digest digest;
    // Each state word is written big-endian, which gives 32 bytes.
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    }
    return digest;
}

std::uint64_t sha256_prefix(std::string_view bytes) {
    const Sha256Digest digest = sha256(bytes);
    std::uint64_t prefix = 0;
    // Shifting left before each byte makes digest[0] the most significant of the 64 bits.
    for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | digest[i];
    return prefix;
}

}  // namespace vesk::base
