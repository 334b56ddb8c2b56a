// LZW decoder for GIF87a pictures of the built-in layout, writing Rgb565.
#include "image/GifDecoder.h"

#include <cstring>
#include <new>

namespace {

// Palette entry (red, green, blue) to a pixel: the top 4 bits of each channel
// go to the top 4 bits of its 5-6-5 field, so all channels below 16 give 0.
inline Rgb565 PaletteColour(const uint8_t* entry)
{
    return static_cast<Rgb565>(((entry[0] >> 4) << 12) | ((entry[1] >> 4) << 7) |
                               ((entry[2] >> 4) << 1));
}

// Working copy of the code reader's fields, kept in registers by the decode
// loop. With Sized, every read is checked against inputEnd.
struct CodeReader {
    const uint8_t* input;     // next unread byte of the GIF data
    const uint8_t* inputEnd;  // one past the last byte (sized reads only)
    const uint8_t* block;     // next unread byte in blockBuffer
    uint8_t* blockBuffer;     // 255 bytes: copy of the current sub-block
    int32_t bytesLeft;        // unread bytes of the current sub-block (may be < 0)
    int32_t bitsLeft;         // 0..8: unread bits of current
    uint32_t current;         // 0..255: the data byte being taken apart
    GifStatus fault;          // why the last read failed (sized reads only)
};

// The next data byte. A sub-block is copied into the block buffer when its
// first byte is needed. Unsized, a length byte of 0 is not special (the end
// code must come first); sized, it is a fault, and so is any byte beyond the
// input (a sub-block cut short by the end of the input is read as far as it
// goes).
template <bool Sized>
inline bool NextDataByte(CodeReader& r, uint32_t& byte)
{
    if (r.bytesLeft <= 0) {
        if (Sized) {
            if (r.input == r.inputEnd) {
                r.fault = GifReadPastInput;
                return false;
            }
            size_t length = *r.input++;
            if (length == 0) {
                r.fault = GifEarlyTerminator;
                return false;
            }
            const size_t available = static_cast<size_t>(r.inputEnd - r.input);
            if (length > available) {
                length = available;
            }
            if (length == 0) {
                r.fault = GifReadPastInput;
                return false;
            }
            std::memcpy(r.blockBuffer, r.input, length);
            r.input += length;
            r.bytesLeft = static_cast<int32_t>(length);
        } else {
            const int32_t length = *r.input++;
            std::memcpy(r.blockBuffer, r.input, static_cast<size_t>(length));
            r.input += length;
            r.bytesLeft = length;
        }
        r.block = r.blockBuffer;
    }
    byte = *r.block++;
    --r.bytesLeft;
    return true;
}

// The next code of `width` bits, least significant bit first; -1 when a
// sized read fails.
template <bool Sized>
inline int32_t ReadCodeFrom(CodeReader& r, int32_t width, int32_t mask)
{
    uint32_t byte = 0;
    if (r.bitsLeft == 0) {
        if (!NextDataByte<Sized>(r, byte)) {
            return -1;
        }
        r.current = byte;
        r.bitsLeft = 8;
    }
    uint32_t value = r.current >> (8 - r.bitsLeft);
    while (width > r.bitsLeft) {
        if (!NextDataByte<Sized>(r, byte)) {
            return -1;
        }
        r.current = byte;
        value |= byte << r.bitsLeft;
        r.bitsLeft += 8;
    }
    r.bitsLeft -= width;
    return static_cast<int32_t>(value) & mask;
}

}  // namespace

const char* GifStatusText(GifStatus status)
{
    switch (status) {
    case GifOk: return "ok";
    case GifShortHeader: return "shorter than the fixed header";
    case GifBadCodeSize: return "minimum code size outside 2..9";
    case GifReadPastInput: return "data runs past the end of the input";
    case GifOutputFull: return "more pixels than the image holds";
    case GifCodeTooHigh: return "code more than one above the next free code";
    case GifStringTooLong: return "string longer than the pixel stack";
    case GifEarlyTerminator: return "block terminator before the end code";
    case GifNoTables: return "decoder tables not allocated";
    }
    return "unknown fault";
}

GifDecoder::GifDecoder()
    : codeWidth(0),
      clearCode(0),
      endCode(0),
      firstFreeCode(0),
      widthLimit(0),
      nextFreeCode(0),
      bytesLeftInBlock(0),
      bitsLeft(0),
      currentByte(0),
      blockBuffer(),
      inputCursor(nullptr),
      blockCursor(blockBuffer),
      pixelStack(nullptr),
      suffixTable(nullptr),
      prefixTable(nullptr),
      palette(),
      codeMasks()
{
    for (int n = 0; n < 13; ++n) {
        codeMasks[n] = (1 << n) - 1;
    }
    // Zero-filled, so that even a malformed stream reads no undefined entry.
    pixelStack = new (std::nothrow) uint8_t[GifPixelStackSize]();
    suffixTable = new (std::nothrow) uint8_t[GifSuffixTableSize]();
    prefixTable = new (std::nothrow) int32_t[GifPrefixTableSize]();
    Reset();
}

GifDecoder::~GifDecoder()
{
    if (pixelStack != nullptr) {
        delete[] pixelStack;
    }
    if (suffixTable != nullptr) {
        delete[] suffixTable;
    }
    if (prefixTable != nullptr) {
        delete[] prefixTable;
    }
}

void GifDecoder::Reset()
{
    bytesLeftInBlock = 0;
    bitsLeft = 0;
}

int32_t GifDecoder::ReadCode()
{
    CodeReader r{inputCursor, nullptr, blockCursor, blockBuffer, bytesLeftInBlock, bitsLeft,
                 currentByte, GifOk};
    const int32_t width = codeWidth < 0 ? 0 : codeWidth > 12 ? 12 : codeWidth;
    const int32_t code = ReadCodeFrom<false>(r, width, codeMasks[width]);
    inputCursor = r.input;
    blockCursor = r.block;
    bytesLeftInBlock = r.bytesLeft;
    bitsLeft = r.bitsLeft;
    currentByte = static_cast<uint8_t>(r.current);
    return code;
}

int GifDecoder::Decode(const uint8_t* gif, Rgb565* output)
{
    return Run<false>(gif, 0, output, 0, nullptr) == GifOk ? 1 : 0;
}

GifStatus GifDecoder::DecodeSized(const uint8_t* gif, size_t gifSize, Rgb565* output,
                                  size_t outputCount, size_t* pixelsWritten)
{
    return Run<true>(gif, gifSize, output, outputCount, pixelsWritten);
}

// The one decode loop. Unsized it is the plain decoder for the built-in
// pictures, which trusts the stream; Sized adds the checks for pictures from
// outside. The pixel stack is guarded in both.
template <bool Sized>
GifStatus GifDecoder::Run(const uint8_t* gif, size_t gifSize, Rgb565* output,
                          size_t outputCount, size_t* pixelsWritten)
{
    if (pixelsWritten != nullptr) {
        *pixelsWritten = 0;
    }
    if (pixelStack == nullptr || suffixTable == nullptr || prefixTable == nullptr) {
        return GifNoTables;
    }
    if (Sized && gifSize < static_cast<size_t>(GifDataOffset)) {
        return GifShortHeader;
    }
    Reset();
    std::memcpy(palette, gif + GifPaletteOffset, sizeof palette);
    const int32_t m = gif[GifCodeSizeOffset];
    if (m < 2 || m > 9) {
        return GifBadCodeSize;
    }

    // Every character is coloured by its low 8 bits (see the header about m = 9).
    Rgb565 colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = PaletteColour(palette + 3 * i);
    }

    const int32_t initialWidth = m + 1;
    const int32_t initialLimit = 1 << initialWidth;
    const int32_t clear = 1 << m;
    const int32_t end = clear + 1;
    const int32_t firstFree = clear + 2;
    clearCode = clear;
    endCode = end;
    firstFreeCode = firstFree;

    int32_t width = initialWidth;
    int32_t limit = initialLimit;
    int32_t mask = codeMasks[width];
    int32_t nextFree = firstFree;
    int32_t previous = 0;   // the code before this one
    int32_t firstChar = 0;  // first character of the previous code's string

    uint8_t* const stack = pixelStack;
    uint8_t* const stackLast = pixelStack + GifPixelStackSize - 1;
    uint8_t* const suffix = suffixTable;
    int32_t* const prefix = prefixTable;
    Rgb565* out = output;
    Rgb565* const outEnd = Sized ? output + outputCount : nullptr;

    CodeReader r{gif + GifDataOffset, Sized ? gif + gifSize : nullptr, blockBuffer, blockBuffer,
                 0, 0, 0, GifOk};
    GifStatus status = GifOk;

    // The stream starts as if a clear code had just been read. Each pass of
    // the outer loop begins after a clear code: a run of clear codes counts
    // as one, the next code is a plain literal, then data codes follow until
    // the next clear code or the end code.
    int32_t code = ReadCodeFrom<Sized>(r, width, mask);
    for (;;) {
        while (code == clear) {
            code = ReadCodeFrom<Sized>(r, width, mask);
        }
        if (Sized && code < 0) {
            status = r.fault;
            break;
        }
        if (code == end) {
            break;
        }
        if (code >= nextFree) {
            code = 0;  // undefined right after a clear code
        }
        if (Sized && out == outEnd) {
            status = GifOutputFull;
            break;
        }
        *out++ = colours[code & 0xFF];
        previous = code;
        firstChar = code;

        for (;;) {
            code = ReadCodeFrom<Sized>(r, width, mask);
            if (Sized && code < 0) {
                status = r.fault;
                break;
            }
            int32_t cur;  // first character of this code's string
            if (code < clear) {
                // A literal: its string is the one character.
                if (Sized && out == outEnd) {
                    status = GifOutputFull;
                    break;
                }
                *out++ = colours[code & 0xFF];
                cur = code;
            } else if (code > end) {
                uint8_t* sp = stack;
                cur = code;
                if (code >= nextFree) {
                    // Not in the table yet: the previous string and its own
                    // first character.
                    if (Sized && code > nextFree) {
                        status = GifCodeTooHigh;
                        break;
                    }
                    *sp++ = static_cast<uint8_t>(firstChar);
                    cur = previous;
                }
                while (cur >= firstFree) {
                    if (sp == stackLast) {
                        status = GifStringTooLong;
                        break;
                    }
                    *sp++ = suffix[cur];
                    cur = prefix[cur];
                }
                if (status != GifOk) {
                    break;
                }
                *sp++ = static_cast<uint8_t>(cur);
                // The string comes off the stack first character first.
                if (Sized && static_cast<size_t>(outEnd - out) < static_cast<size_t>(sp - stack)) {
                    while (out != outEnd) {
                        *out++ = colours[*--sp];
                    }
                    status = GifOutputFull;
                    break;
                }
                do {
                    *out++ = colours[*--sp];
                } while (sp != stack);
            } else {
                break;  // a clear code or the end code
            }
            if (nextFree < limit) {
                suffix[nextFree] = static_cast<uint8_t>(cur);
                prefix[nextFree] = previous;
                ++nextFree;
                previous = code;
                firstChar = cur;
                if (nextFree == limit && width < 12) {
                    limit <<= 1;
                    ++width;
                    mask = codeMasks[width];
                }
            }
        }
        if (status != GifOk || code == end) {
            break;
        }
        // A clear code: back to an empty table and the initial width.
        nextFree = firstFree;
        width = initialWidth;
        limit = initialLimit;
        mask = codeMasks[width];
        code = ReadCodeFrom<Sized>(r, width, mask);
    }

    codeWidth = width;
    widthLimit = limit;
    nextFreeCode = nextFree;
    inputCursor = r.input;
    blockCursor = r.block;
    bytesLeftInBlock = r.bytesLeft;
    bitsLeft = r.bitsLeft;
    currentByte = static_cast<uint8_t>(r.current);
    if (pixelsWritten != nullptr) {
        *pixelsWritten = static_cast<size_t>(out - output);
    }
    return status;
}
