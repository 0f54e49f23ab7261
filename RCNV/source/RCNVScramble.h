// The scrambled form of the capability file ("RCNV.DAT"): a 24-byte header (magic, random value,
// time value; little-endian 64-bit each) and then the document in 8-byte blocks, each XORed with
// the random value and the library's key and, when full, put through one of four byte permutations
// in turn. The key and the permutations live only in the source of this module; the library's
// reader and the tool that writes the file both go through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace RCNVScramble {

inline constexpr std::uint64_t kMagic = 0xFEDCBA9876543210ULL;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kBlockSize = 8;
// A capability file is a few tens of kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

struct Header {
    std::uint64_t magic = 0;
    std::uint64_t random = 0;
    std::uint64_t time = 0;
};

// True when the data starts with the magic.
bool HasMagic(const unsigned char* data, std::size_t length);

// Reads the header; false when the data is shorter than a header.
bool ReadHeader(const unsigned char* data, std::size_t length, Header& header);

// The selector's byte permutation (selectors taken modulo 4) and its inverse.
std::uint64_t ByteSwap(std::uint64_t value, unsigned selector);
std::uint64_t ByteUnswap(std::uint64_t value, unsigned selector);

// Descrambles the blocks that follow the header (data points just behind it).
std::string Descramble(const unsigned char* data, std::size_t length, std::uint64_t random);

// A whole scrambled file holding the text.
std::vector<unsigned char> Scramble(std::string_view text, std::uint64_t random, std::uint64_t time);

} // namespace RCNVScramble
