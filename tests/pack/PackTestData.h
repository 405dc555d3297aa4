#pragma once
// Inputs and helpers shared by the packing tests.

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

TBytes Bytes(const std::string& text);
TBytes RandomBytes(size_t size, uint32_t seed);
// German rich-text-like prose from a small vocabulary.
TBytes GermanText(size_t size, uint32_t seed);
// Runs of one byte value of varying lengths (some longer than a match).
TBytes Runs(size_t size, uint32_t seed);

// Packs through TPackStream into a memory stream; returns the whole body.
TBytes PackStream(const TBytes& data);
// Packs through the engine, writing in pieces of `chunk` bytes.
TBytes PackEngine(const TBytes& data, int chunk);
// Unpacks a whole ZKPK or LZH body through the stream classes.
TBytes UnpackStream(const TBytes& body);
TBytes UnLzhStream(const TBytes& body);

std::string Hex(const TBytes& bytes);
