// LZW decoder for GIF87a pictures of the built-in layout, writing Rgb565.
#include "image/GifDecoder.h"

#include <cstring>
#include <new>

// Each decode is one loop, written below in named pieces. They are always
// inlined, so that the code reader, the table and the output cursor stay in
// registers: left to itself the compiler calls the code reader for every
// code of a checked decode, some 10% more instructions. Only the seldom
// reads of a checked decode stay out of the loop. A build for size (the
// Windows program) leaves the choice to the compiler.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(__OPTIMIZE_SIZE__)
#define GIF_LOOP_PIECE inline __attribute__((always_inline))
#define GIF_OUT_OF_LOOP __attribute__((noinline))
#else
#define GIF_LOOP_PIECE inline
#define GIF_OUT_OF_LOOP
#endif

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
GIF_LOOP_PIECE int32_t ReadCodeFrom(CodeReader& r, int32_t width, int32_t mask)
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

// A code that starts a table: the first of the stream and those after a
// clear code. They come seldom, so a checked decode reads them out of its
// loop, which keeps the loop small; the plain decode reads them in place.
GIF_OUT_OF_LOOP int32_t ReadCheckedCodeOutOfLoop(CodeReader& r, int32_t width, int32_t mask)
{
    return ReadCodeFrom<true>(r, width, mask);
}

template <bool Sized>
GIF_LOOP_PIECE int32_t ReadStartingCode(CodeReader& r, int32_t width, int32_t mask)
{
    return Sized ? ReadCheckedCodeOutOfLoop(r, width, mask) : ReadCodeFrom<false>(r, width, mask);
}

// The fixed codes of a stream with LZW minimum code size m.
struct StreamCodes {
    int32_t clear;         // 2^m
    int32_t end;           // clear + 1
    int32_t firstFree;     // clear + 2: the lowest code of a table string
    int32_t initialWidth;  // m + 1: bits per code after a clear code
    int32_t initialLimit;  // 2^initialWidth
};

// The string table's state, kept in registers by the decode loop.
struct CodeTable {
    int32_t width;      // initial width .. 12: bits per code
    int32_t limit;      // 2^width: the next free code at which the codes widen
    int32_t mask;       // 2^width - 1
    int32_t nextFree;   // first free code .. 4096: code of the next entry
    int32_t previous;   // the code before this one
    int32_t firstChar;  // first character of the previous code's string
};

// The decoder's three tables and its code masks, as the decode loop uses them.
struct Strings {
    uint8_t* stack;            // one string, reversed
    uint8_t* stackLast;        // the stack's last byte, kept for a string's first character
    uint8_t* suffix;           // last character of code c
    int32_t* prefix;           // code c less its last character
    const int32_t* codeMasks;  // entry n is 2^n - 1
};

// Where the pixels go. With Sized, no pixel is written at or past end.
struct PixelOutput {
    Rgb565* next;           // the next pixel to write
    Rgb565* end;            // one past the last pixel (sized decodes only)
    const Rgb565* colours;  // 256 colours: every character by its low 8 bits
};

// Back to an empty table at the initial width, as after a clear code.
GIF_LOOP_PIECE void EmptyTable(CodeTable& t, const StreamCodes& c, const int32_t* codeMasks)
{
    t.nextFree = c.firstFree;
    t.width = c.initialWidth;
    t.limit = c.initialLimit;
    t.mask = codeMasks[t.width];
}

// One pixel of `character`; false when a sized output is full.
template <bool Sized>
GIF_LOOP_PIECE bool PutCharacter(PixelOutput& o, int32_t character)
{
    if (Sized && o.next == o.end) {
        return false;
    }
    *o.next++ = o.colours[character & 0xFF];
    return true;
}

// The pixels of table code `code` (above the end code), first character
// first; `first` receives that character. A code equal to the next free code
// is not in the table yet: it stands for the previous string and its own
// first character. When a sized output lacks room for the whole string, it is
// filled with the string's leading pixels.
template <bool Sized>
GIF_LOOP_PIECE GifStatus PutString(PixelOutput& o, const Strings& s, const CodeTable& t,
                                   int32_t firstFree, int32_t code, int32_t& first)
{
    uint8_t* sp = s.stack;
    int32_t cur = code;
    if (code >= t.nextFree) {
        if (Sized && code > t.nextFree) {
            return GifCodeTooHigh;
        }
        *sp++ = static_cast<uint8_t>(t.firstChar);
        cur = t.previous;
    }
    while (cur >= firstFree) {
        if (sp == s.stackLast) {
            return GifStringTooLong;
        }
        *sp++ = s.suffix[cur];
        cur = s.prefix[cur];
    }
    *sp++ = static_cast<uint8_t>(cur);
    first = cur;
    // The string comes off the stack first character first.
    if (Sized && static_cast<size_t>(o.end - o.next) < static_cast<size_t>(sp - s.stack)) {
        while (o.next != o.end) {
            *o.next++ = o.colours[*--sp];
        }
        return GifOutputFull;
    }
    do {
        *o.next++ = o.colours[*--sp];
    } while (sp != s.stack);
    return GifOk;
}

// The table entry that `code` makes (the previous string plus `first`, the
// first character of this code's string), while the table has room; the
// codes widen when the table reaches 2^width entries, up to 12 bits. A full
// table takes no entries and keeps its previous code until a clear code.
GIF_LOOP_PIECE void AddTableEntry(CodeTable& t, const Strings& s, int32_t code, int32_t first)
{
    if (t.nextFree < t.limit) {
        s.suffix[t.nextFree] = static_cast<uint8_t>(first);
        s.prefix[t.nextFree] = t.previous;
        ++t.nextFree;
        t.previous = code;
        t.firstChar = first;
        if (t.nextFree == t.limit && t.width < 12) {
            t.limit <<= 1;
            ++t.width;
            t.mask = s.codeMasks[t.width];
        }
    }
}

// The data codes after the first literal of a table: each literal or table
// string is written and makes a table entry, until a clear code or the end
// code, which is left in `code`.
template <bool Sized>
GIF_LOOP_PIECE GifStatus DecodeDataCodes(CodeReader& r, CodeTable& t, const Strings& s,
                                         PixelOutput& o, const StreamCodes& c, int32_t& code)
{
    for (;;) {
        code = ReadCodeFrom<Sized>(r, t.width, t.mask);
        if (Sized && code < 0) {
            return r.fault;
        }
        int32_t first;  // first character of this code's string
        if (code < c.clear) {
            // A literal: its string is the one character.
            if (!PutCharacter<Sized>(o, code)) {
                return GifOutputFull;
            }
            first = code;
        } else if (code > c.end) {
            const GifStatus status = PutString<Sized>(o, s, t, c.firstFree, code, first);
            if (status != GifOk) {
                return status;
            }
        } else {
            return GifOk;  // a clear code or the end code
        }
        AddTableEntry(t, s, code, first);
    }
}

// The code stream from its first code to the end code. It starts as if a
// clear code had just been read. Each pass of the loop begins after a clear
// code: a run of clear codes counts as one, the next code is a plain
// literal, then data codes follow until the next clear code or the end code.
template <bool Sized>
GIF_LOOP_PIECE GifStatus DecodeCodeStream(CodeReader& r, CodeTable& t, const Strings& s,
                                          PixelOutput& o, const StreamCodes& c)
{
    int32_t code = ReadStartingCode<Sized>(r, t.width, t.mask);
    for (;;) {
        while (code == c.clear) {
            code = ReadStartingCode<Sized>(r, t.width, t.mask);
        }
        if (Sized && code < 0) {
            return r.fault;
        }
        if (code == c.end) {
            return GifOk;
        }
        if (code >= t.nextFree) {
            code = 0;  // undefined right after a clear code
        }
        if (!PutCharacter<Sized>(o, code)) {
            return GifOutputFull;
        }
        t.previous = code;
        t.firstChar = code;

        const GifStatus status = DecodeDataCodes<Sized>(r, t, s, o, c, code);
        if (status != GifOk || code == c.end) {
            return status;
        }
        // A clear code: back to an empty table and the initial width.
        EmptyTable(t, c, s.codeMasks);
        code = ReadStartingCode<Sized>(r, t.width, t.mask);
    }
}

}  // namespace

const char* GifStatusText(GifStatus status)
{
    switch (status) {
        case GifOk:
            return "ok";
        case GifShortHeader:
            return "shorter than the fixed header";
        case GifBadCodeSize:
            return "minimum code size outside 2..9";
        case GifReadPastInput:
            return "data runs past the end of the input";
        case GifOutputFull:
            return "more pixels than the image holds";
        case GifCodeTooHigh:
            return "code more than one above the next free code";
        case GifStringTooLong:
            return "string longer than the pixel stack";
        case GifEarlyTerminator:
            return "block terminator before the end code";
        case GifNoTables:
            return "decoder tables not allocated";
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
    CodeReader r{inputCursor,      nullptr,  blockCursor, blockBuffer,
                 bytesLeftInBlock, bitsLeft, currentByte, GifOk};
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

// The one decode, with its loop in DecodeCodeStream. Unsized it is the plain
// decoder for the built-in pictures, which trusts the stream; Sized adds the
// checks for pictures from outside. The pixel stack is guarded in both.
template <bool Sized>
GifStatus GifDecoder::Run(const uint8_t* gif, size_t gifSize, Rgb565* output, size_t outputCount,
                          size_t* pixelsWritten)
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

    const int32_t clear = 1 << m;
    const StreamCodes codes{clear, clear + 1, clear + 2, m + 1, 1 << (m + 1)};
    clearCode = codes.clear;
    endCode = codes.end;
    firstFreeCode = codes.firstFree;

    CodeTable table{0, 0, 0, 0, 0, 0};
    EmptyTable(table, codes, codeMasks);
    const Strings strings{pixelStack, pixelStack + GifPixelStackSize - 1, suffixTable, prefixTable,
                          codeMasks};
    PixelOutput pixels{output, Sized ? output + outputCount : nullptr, colours};
    CodeReader r{gif + GifDataOffset,
                 Sized ? gif + gifSize : nullptr,
                 blockBuffer,
                 blockBuffer,
                 0,
                 0,
                 0,
                 GifOk};

    const GifStatus status = DecodeCodeStream<Sized>(r, table, strings, pixels, codes);

    // The working copy back into the record.
    codeWidth = table.width;
    widthLimit = table.limit;
    nextFreeCode = table.nextFree;
    inputCursor = r.input;
    blockCursor = r.block;
    bytesLeftInBlock = r.bytesLeft;
    bitsLeft = r.bitsLeft;
    currentByte = static_cast<uint8_t>(r.current);
    if (pixelsWritten != nullptr) {
        *pixelsWritten = static_cast<size_t>(pixels.next - output);
    }
    return status;
}
