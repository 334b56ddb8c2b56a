// LZW decoder for GIF87a pictures of the built-in layout, writing Rgb565.
//
// Accepted layout (offsets in bytes, numbers little-endian): the 13-byte
// header and screen descriptor, a global colour table of 256 entries at 13,
// the image descriptor at 781 (separator 0x2C, no local table, no interlace),
// the LZW minimum code size m (2..9) at 791 and the data sub-blocks from 792.
// Nothing but m is tested; everything else is taken for granted.
//
// Each pixel keeps the top 4 bits of each palette channel, placed in the top
// 4 bits of its 5-6-5 field; so white becomes 0xF79E and every colour whose
// channels are all below 16 becomes 0 (transparent for the masked copies).
//
// Two choices beyond the GIF87a code stream rules:
// - A stream whose first code is not a clear code starts as if a clear code
//   had just been read: its first code is a plain literal and adds no table
//   entry (as every GIF decoder does). Streams that begin with a clear code,
//   as encoders write them, are not affected.
// - With m = 9 the literal codes 256..511 have no palette entry; every
//   character, whether written from a string or as the first code after a
//   clear code, is coloured by the palette entry of its low 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/FrameBuffer.h"

// Outcome of GifDecoder::DecodeSized.
enum GifStatus : int {
    GifOk = 0,           // the end code was reached
    GifShortHeader,      // fewer than the 792 bytes up to the first sub-block
    GifBadCodeSize,      // LZW minimum code size outside 2..9
    GifReadPastInput,    // the stream needs a byte beyond the input
    GifOutputFull,       // the stream yields more pixels than the output holds
    GifCodeTooHigh,      // a code more than one above the next free code
    GifStringTooLong,    // a string longer than the pixel stack (see DecodeSized)
    GifEarlyTerminator,  // a block terminator before the end code
    GifNoTables,         // the decoder's tables could not be allocated
};

// A short lower-case phrase for an error line ("ok" for GifOk).
const char* GifStatusText(GifStatus status);

enum : int {
    GifPaletteOffset = 13,       // 256 x (red, green, blue)
    GifCodeSizeOffset = 791,     // LZW minimum code size m
    GifDataOffset = 792,         // first data sub-block
    GifPixelStackSize = 4097,    // bytes
    GifSuffixTableSize = 4097,   // bytes
    GifPrefixTableSize = 16388,  // entries; only those below 4096 are used
    GifMaxCodes = 4096,          // codes 0..4095, 12 bits at most
};

class GifDecoder {
public:
    // Fills the code masks and allocates the three tables (each may stay null
    // if memory is short: every decode then fails).
    GifDecoder();
    // Releases each table that was allocated.
    ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // Decodes the picture at `gif` into consecutive pixels from `output`.
    // 1 when the end code was reached, 0 when the LZW minimum code size lies
    // outside 2..9 (nothing written). Neither buffer has a length: the input
    // must be well-formed and the output large enough.
    // Also 0 when the tables are missing or when a (malformed) string would
    // overflow the pixel stack; the pixels before that one stay written.
    int Decode(const uint8_t* gif, Rgb565* output);

    // The same decode for pictures from outside: reads only gif[0..gifSize)
    // and writes only output[0..outputCount). For every well-formed picture
    // that fits both buffers it writes exactly what Decode writes and gives
    // GifOk. Otherwise it stops at the first fault and tells which; the
    // pixels before the fault stay written (when the output is full, it holds
    // the first outputCount pixels). *pixelsWritten, if given, receives the
    // number of pixels written in every case.
    // Faults that Decode lets pass: a code more than one above the next free
    // code (Decode takes it like the code equal to it), a block terminator
    // before the end code (Decode reads on), a stream running past either
    // buffer. Both take a first code after a clear code that is above the end
    // code as palette index 0. Because such codes are refused, no string can
    // outgrow the pixel stack here: GifStringTooLong is only the outcome of
    // the stack's guard, which Decode can meet.
    GifStatus DecodeSized(const uint8_t* gif, size_t gifSize, Rgb565* output, size_t outputCount,
                          size_t* pixelsWritten);

    // Empties the code reader: bytes left in block = 0, bits left = 0.
    void Reset();

    // The next code of the stream at the input cursor, codeWidth bits packed
    // least significant bit first, across sub-blocks; unguarded like Decode.
    int32_t ReadCode();

    // The decoder's record (Decode keeps its working copy in registers and
    // stores it back here when it ends).
    int32_t codeWidth;           // 3..12: m + 1 up to 12
    int32_t clearCode;           // 4..512: 2^m
    int32_t endCode;             // clear code + 1
    int32_t firstFreeCode;       // clear code + 2: lowest code of a table string
    int32_t widthLimit;          // 8..4096: 2^codeWidth
    int32_t nextFreeCode;        // first free code .. 4096: code of the next entry
    int32_t bytesLeftInBlock;    // unread bytes of the current sub-block (may be < 0)
    int32_t bitsLeft;            // 0..8: unread bits of currentByte
    uint8_t currentByte;         // the data byte being taken apart
    uint8_t blockBuffer[255];    // copy of the current data sub-block
    const uint8_t* inputCursor;  // next unread byte of the GIF data
    const uint8_t* blockCursor;  // next unread byte in blockBuffer
    uint8_t* pixelStack;         // 4097 bytes, owned: one string, reversed
    uint8_t* suffixTable;        // 4097 bytes, owned: last character of code c
    int32_t* prefixTable;        // 16388 entries, owned: code c less its last character
    uint8_t palette[768];        // 256 x (red, green, blue), file order
    int32_t codeMasks[13];       // entry n is 2^n - 1

private:
    template <bool Sized>
    GifStatus Run(const uint8_t* gif, size_t gifSize, Rgb565* output, size_t outputCount,
                  size_t* pixelsWritten);
};
