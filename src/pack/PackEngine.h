#pragma once
// The coding engines of data blocks: the ZKPK packer and unpacker and the LZH
// unpacker, behind a C-style interface (create, reset, read/write, flush,
// destroy, byte counters, input/output callbacks). The stream classes in
// PackStream.h and UnpackStream.h wrap them.
//
// Both methods are LZ77 with a 4096-byte window and adaptive Huffman coding of
// literals and match lengths; see internal/HuffmanModel.h for the model and the
// .cpp files for the bit streams. Every function is null-safe: a null instance
// gives -1 (or 0 for Destroy/Reset) and does nothing.
//
// Deviation from the historical engines: a decoder whose input ends before the
// bits it needs fails (-1, error flag, tavDe...IsDamaged() true) instead of
// inventing zero bits, so a truncated body can never produce unbounded garbage.

#include <cstddef>
#include <cstdint>

// Input callback of the decoders: deliver up to `count` bytes into `buffer`,
// return the number delivered (0 at the end of the input).
using TTavInputProc = int (*)(void* user, void* buffer, int count);
// Output callback of the encoder: accept `count` bytes, return the number
// accepted. Any other number than `count` puts the encoder into its error state.
using TTavOutputProc = int (*)(void* user, const void* buffer, int count);

// Size of the engines' input and output buffers (the callbacks' chunk size).
constexpr int TavPackBufferSize = 16384;

// Memory of the module: tavMalloc returns zero-filled memory (or null).
void* tavMalloc(size_t size);
void tavFree(void* memory);
void* tavMemSet(void* memory, int value, size_t size);
void* tavMemCpy(void* target, const void* source, size_t size);
size_t tavStrLen(const char* text);

struct TavDeLzh;
struct TavDeZkPk;
struct TavEnZkPk;

// ---- LZH decoder (method "H", read only)
TavDeLzh* tavDeLzhCreate(TTavInputProc input, void* user);
void tavDeLzhSetIoProc(TavDeLzh* instance, TTavInputProc input, void* user);
// Back to the initial state: initial tree, zero ring, positions 0, input
// buffer empty, error cleared. The next byte read comes from the callback.
void tavDeLzhReset(TavDeLzh* instance);
// Returns `count`, or -1 on error (then the buffer content is undefined).
int tavDeLzhRead(TavDeLzh* instance, void* buffer, int count);
int tavDeLzhSkip(TavDeLzh* instance, int count);
int64_t tavDeLzhUncompressedByteCount(TavDeLzh* instance);
int64_t tavDeLzhCompressedByteCount(TavDeLzh* instance);
// True after a read ran out of input (the body is truncated or damaged).
bool tavDeLzhIsDamaged(TavDeLzh* instance);
void tavDeLzhDestroy(TavDeLzh* instance);

// ---- ZKPK decoder (method "P")
TavDeZkPk* tavDeZkPkCreate(TTavInputProc input, void* user);
void tavDeZkPkSetIoProc(TavDeZkPk* instance, TTavInputProc input, void* user);
void tavDeZkPkReset(TavDeZkPk* instance);
int tavDeZkPkRead(TavDeZkPk* instance, void* buffer, int count);
int tavDeZkPkSkip(TavDeZkPk* instance, int count);
int64_t tavDeZkPkUncompressedByteCount(TavDeZkPk* instance);
// Input bytes consumed by the bits decoded so far (a started byte counts).
int64_t tavDeZkPkCompressedByteCount(TavDeZkPk* instance);
bool tavDeZkPkIsDamaged(TavDeZkPk* instance);
void tavDeZkPkDestroy(TavDeZkPk* instance);

// ---- ZKPK encoder
TavEnZkPk* tavEnZkPkCreate(TTavOutputProc output, void* user);
// Returns `count`, or -1 when the encoder is in its error state, has been
// flushed, or the total would exceed the 32-bit size of the framing.
int tavEnZkPkWrite(TavEnZkPk* instance, const void* data, int count);
// Codes the remaining look-ahead and hands all output to the callback,
// padding the last byte with 0 bits. A second flush does nothing. Returns 0,
// or -1 when the encoder is in its error state.
int tavEnZkPkFlush(TavEnZkPk* instance);
void tavEnZkPkReset(TavEnZkPk* instance);
int64_t tavEnZkPkUncompressedByteCount(TavEnZkPk* instance);
// Bit-stream bytes handed to the output callback so far.
int64_t tavEnZkPkCompressedByteCount(TavEnZkPk* instance);
// Flushes first (errors there are lost; flush explicitly to see them).
void tavEnZkPkDestroy(TavEnZkPk* instance);

// The largest number of bytes a bit stream of `bodyBytes` bytes can decode to
// (a match symbol takes at least 1 bit, its distance or position at least 9
// bits; a literal at least 1 bit). Larger declared sizes are damaged data.
int64_t tavZkPkMaxUncompressedSize(int64_t bodyBytes);
int64_t tavLzhMaxUncompressedSize(int64_t bodyBytes);
