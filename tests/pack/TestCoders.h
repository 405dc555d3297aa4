#pragma once
// Test-only coders:
// - ReferenceZkPk: the ZKPK packer written step by step as its rules read
//   (hash chains with explicit unlinking, byte-wise comparison, the plain
//   Huffman model), producing a whole body (size field + bit stream).
// - TestLzhPack: an LZH packer (greedy, exhaustive window search) whose body
//   the LZH unpacker must decode.

#include <cstdint>
#include <vector>

std::vector<uint8_t> ReferenceZkPk(const std::vector<uint8_t>& data);

// `useInitialZeros` lets matches refer to ring positions that were never
// written (the ring starts filled with zero bytes).
// `search` false codes every byte as a literal.
std::vector<uint8_t> TestLzhPack(const std::vector<uint8_t>& data, bool useInitialZeros = true,
                                 bool search = true);
