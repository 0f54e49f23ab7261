#include "RCNVScramble.h"

#include <array>
#include <bit>

static_assert(std::endian::native == std::endian::little, "the block layout assumes a little-endian host");

namespace RCNVScramble {

namespace {

constexpr std::uint64_t kKey = 0x6C1FA43B90E7D52EULL;

using Permutation = std::array<unsigned, 8>;

// Output byte i is input byte kPermutations[s][i] (byte 0 the least significant).
constexpr std::array<Permutation, 4> kPermutations = {{
    {3, 6, 1, 7, 0, 5, 2, 4},
    {5, 0, 7, 2, 6, 1, 4, 3},
    {7, 4, 2, 0, 5, 3, 1, 6},
    {1, 5, 6, 4, 3, 7, 0, 2},
}};

constexpr bool IsPermutation(const Permutation& p) {
    unsigned seen = 0;
    for (unsigned index : p) {
        if (index >= 8 || (seen & (1u << index)) != 0)
            return false;
        seen |= 1u << index;
    }
    return seen == 0xFF;
}

constexpr Permutation Inverse(const Permutation& p) {
    Permutation inverse{};
    for (unsigned i = 0; i < 8; ++i)
        inverse[p[i]] = i;
    return inverse;
}

static_assert(IsPermutation(kPermutations[0]) && IsPermutation(kPermutations[1]) &&
              IsPermutation(kPermutations[2]) && IsPermutation(kPermutations[3]));

constexpr std::array<Permutation, 4> kInverses = {{Inverse(kPermutations[0]), Inverse(kPermutations[1]),
                                                   Inverse(kPermutations[2]), Inverse(kPermutations[3])}};

constexpr std::uint64_t Permute(std::uint64_t value, const Permutation& p) {
    std::uint64_t result = 0;
    for (unsigned i = 0; i < 8; ++i)
        result |= ((value >> (8 * p[i])) & 0xFF) << (8 * i);
    return result;
}

// Reads up to 8 bytes as the low bytes of a little-endian value.
std::uint64_t LoadLE(const unsigned char* data, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    return value;
}

void StoreLE(std::uint64_t value, std::size_t count, unsigned char* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

bool HasMagic(const unsigned char* data, std::size_t length) {
    return data != nullptr && length >= kBlockSize && LoadLE(data, kBlockSize) == kMagic;
}

bool ReadHeader(const unsigned char* data, std::size_t length, Header& header) {
    if (data == nullptr || length < kHeaderSize)
        return false;
    header.magic = LoadLE(data, 8);
    header.random = LoadLE(data + 8, 8);
    header.time = LoadLE(data + 16, 8);
    return true;
}

std::uint64_t ByteSwap(std::uint64_t value, unsigned selector) {
    return Permute(value, kPermutations[selector % 4]);
}

std::uint64_t ByteUnswap(std::uint64_t value, unsigned selector) {
    return Permute(value, kInverses[selector % 4]);
}

std::string Descramble(const unsigned char* data, std::size_t length, std::uint64_t random) {
    std::string text;
    if (data == nullptr)
        return text;
    text.resize(length);
    const std::uint64_t mask = random ^ kKey;
    const std::size_t full = length / kBlockSize;
    auto* out = reinterpret_cast<unsigned char*>(text.data());
    for (std::size_t k = 0; k < full; ++k) {
        std::uint64_t block = LoadLE(data + k * kBlockSize, kBlockSize) ^ mask;
        StoreLE(ByteSwap(block, static_cast<unsigned>(k % 4)), kBlockSize, out + k * kBlockSize);
    }
    // A partial last block is masked only.
    const std::size_t rest = length % kBlockSize;
    if (rest != 0) {
        std::uint64_t block = LoadLE(data + full * kBlockSize, rest) ^ mask;
        StoreLE(block, rest, out + full * kBlockSize);
    }
    return text;
}

std::vector<unsigned char> Scramble(std::string_view text, std::uint64_t random, std::uint64_t time) {
    std::vector<unsigned char> file(kHeaderSize + text.size());
    StoreLE(kMagic, 8, file.data());
    StoreLE(random, 8, file.data() + 8);
    StoreLE(time, 8, file.data() + 16);
    const std::uint64_t mask = random ^ kKey;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char* out = file.data() + kHeaderSize;
    const std::size_t full = text.size() / kBlockSize;
    for (std::size_t k = 0; k < full; ++k) {
        std::uint64_t block =
            ByteUnswap(LoadLE(in + k * kBlockSize, kBlockSize), static_cast<unsigned>(k % 4));
        StoreLE(block ^ mask, kBlockSize, out + k * kBlockSize);
    }
    const std::size_t rest = text.size() % kBlockSize;
    if (rest != 0)
        StoreLE(LoadLE(in + full * kBlockSize, rest) ^ mask, rest, out + full * kBlockSize);
    return file;
}

} // namespace RCNVScramble
