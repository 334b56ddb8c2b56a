// The GIF decoder on hand-made code streams: every expected pixel is worked
// out by hand from the LZW rules and the colour conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/GifDecoder.h"
#include "image/GifStreams.h"

namespace {

const Rgb565 kSentinel = 0xDEAD;

// Colours from the conversion rule: top 4 bits of each channel.
const Rgb565 kWhite = 0xF79E;  // (255, 255, 255)
const Rgb565 kRed = 0xF000;    // (255, 0, 0)
const Rgb565 kGreen = 0x0780;  // (0, 255, 0)
const Rgb565 kBlue = 0x001E;   // (0, 0, 255)

// Palette entries 0..3 in four distinct colours.
const std::vector<PaletteColourEntry> kFourColours = {
    {0, 0, 0, 255}, {1, 255, 255, 255}, {2, 255, 0, 0}, {3, 0, 255, 0}};
const Rgb565 kFourPixels[4] = {kBlue, kWhite, kRed, kGreen};

std::vector<Rgb565> Pixels(const std::vector<int>& indices)
{
    std::vector<Rgb565> out;
    for (int i : indices) {
        out.push_back(kFourPixels[i]);
    }
    return out;
}

// Writes `codes` with the widths the decoder reads them at (a stream starts
// as if just after a clear code; the first code after a clear adds no entry).
std::vector<uint8_t> ScheduledCodes(int m, const std::vector<int>& codes)
{
    CodeWriter writer;
    CodeSchedule schedule(m);
    const int clear = 1 << m;
    bool afterClear = true;
    for (int code : codes) {
        writer.Put(code, schedule.width);
        if (code == clear) {
            schedule.Clear();
            afterClear = true;
        } else if (code == clear + 1) {
            break;
        } else if (afterClear) {
            afterClear = false;
        } else {
            schedule.Added();
        }
    }
    return writer.bytes;
}

std::vector<uint8_t> Gif(int m, const std::vector<int>& codes,
                         const std::vector<size_t>& blockSizes = {255},
                         const std::vector<PaletteColourEntry>& colours = kFourColours)
{
    return MakeGif(m, colours, SubBlocks(ScheduledCodes(m, codes), blockSizes));
}

// Both entries must give exactly `expected`: Decode into a roomy array that
// shows any overrun, DecodeSized with both bounds exact.
void ExpectDecodes(const std::vector<uint8_t>& gif, const std::vector<Rgb565>& expected)
{
    GifDecoder decoder;
    std::vector<Rgb565> out(expected.size() + 8, kSentinel);
    EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 1);
    std::vector<Rgb565> tail(8, kSentinel);
    EXPECT_EQ(std::vector<Rgb565>(out.begin(), out.begin() + expected.size()), expected);
    EXPECT_EQ(std::vector<Rgb565>(out.begin() + expected.size(), out.end()), tail);

    GifDecoder sized;
    std::vector<Rgb565> bounded(expected.size() + 8, kSentinel);
    size_t written = 99999;
    EXPECT_EQ(sized.DecodeSized(gif.data(), gif.size(), bounded.data(), expected.size(), &written),
              GifOk);
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(std::vector<Rgb565>(bounded.begin(), bounded.begin() + expected.size()), expected);
    EXPECT_EQ(std::vector<Rgb565>(bounded.begin() + expected.size(), bounded.end()), tail);
}

struct SizedResult {
    GifStatus status;
    size_t written;
    std::vector<Rgb565> out;  // outputCount pixels, then 8 that must stay untouched
};

SizedResult DecodeSized(const std::vector<uint8_t>& gif, size_t outputCount,
                        size_t gifSize = SIZE_MAX)
{
    GifDecoder decoder;
    SizedResult result{GifOk, 99999, std::vector<Rgb565>(outputCount + 8, kSentinel)};
    result.status = decoder.DecodeSized(gif.data(), gifSize == SIZE_MAX ? gif.size() : gifSize,
                                        result.out.data(), outputCount, &result.written);
    for (size_t i = outputCount; i < outputCount + 8; ++i) {
        EXPECT_EQ(result.out[i], kSentinel) << "written past the output at " << i;
    }
    return result;
}

// The m = 2 example stream: codes 4, 1, 6, 6 (3 bits) and 5 (4 bits) in one
// sub-block of two bytes.
const std::vector<uint8_t> kExampleData = {2, 0x8C, 0x5D, 0};

TEST(GifDecoder, WorkedExampleGivesFiveWhitePixels)
{
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, kExampleData);
    ExpectDecodes(gif, std::vector<Rgb565>(5, kWhite));
}

TEST(GifDecoder, TestWriterPacksTheWorkedExample)
{
    // The stream builder itself against the example's bytes, both with the
    // widths given and with the widths the schedule works out.
    CodeWriter writer;
    for (int code : {4, 1, 6, 6}) {
        writer.Put(code, 3);
    }
    writer.Put(5, 4);
    EXPECT_EQ(writer.bytes, (std::vector<uint8_t>{0x8C, 0x5D}));
    EXPECT_EQ(ScheduledCodes(2, {4, 1, 6, 6, 5}), (std::vector<uint8_t>{0x8C, 0x5D}));
}

TEST(GifDecoder, ConvertsEachColourThroughTheTopFourBits)
{
    struct Case {
        uint8_t red, green, blue;
        Rgb565 pixel;
    };
    const Case cases[] = {
        {255, 255, 255, 0xF79E},
        {128, 64, 32, 0x8204},
        {255, 0, 0, 0xF000},
        {0, 255, 0, 0x0780},
        {0, 0, 255, 0x001E},
        {15, 15, 15, 0},
        {0, 0, 0, 0},
        {16, 0, 0, 0x1000},
        {0, 16, 0, 0x0080},
        {0, 0, 16, 0x0002},
        {15, 15, 16, 0x0002},
        {16, 16, 16, 0x1082},
        {0xAB, 0xCD, 0xEF, 0xA61C},
        {0x1F, 0x2F, 0x3F, 0x1106},
    };
    std::vector<PaletteColourEntry> colours;
    std::vector<int> codes = {256};
    std::vector<Rgb565> expected;
    int index = 0;
    for (const Case& c : cases) {
        colours.push_back({index, c.red, c.green, c.blue});
        codes.push_back(index);
        expected.push_back(c.pixel);
        ++index;
    }
    codes.push_back(257);
    ExpectDecodes(Gif(8, codes, {255}, colours), expected);
}

TEST(GifDecoder, RejectsMinimumCodeSizesOutsideTwoToNine)
{
    for (int m : {0, 1, 10, 11, 255}) {
        SCOPED_TRACE("m = " + std::to_string(m));
        // The worked example's data, which would decode with m = 2.
        const std::vector<uint8_t> gif = MakeGif(m, kFourColours, kExampleData);
        GifDecoder decoder;
        std::vector<Rgb565> out(16, kSentinel);
        EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 0);
        EXPECT_EQ(out, std::vector<Rgb565>(16, kSentinel));

        const SizedResult sized = DecodeSized(gif, 16);
        EXPECT_EQ(sized.status, GifBadCodeSize);
        EXPECT_EQ(sized.written, 0u);
        EXPECT_EQ(sized.out, std::vector<Rgb565>(24, kSentinel));
    }
}

TEST(GifDecoder, EndCodeFirstWritesNothing)
{
    ExpectDecodes(Gif(2, {5}), {});
    ExpectDecodes(Gif(8, {257}), {});
}

TEST(GifDecoder, ClearThenEndWritesNothing)
{
    ExpectDecodes(Gif(2, {4, 5}), {});
    ExpectDecodes(Gif(2, {4, 4, 4, 5}), {});
}

TEST(GifDecoder, RunOfClearCodesActsAsOneAndResetsTheWidth)
{
    // 4 1 6 6 as in the example (width grows to 4 after entry 7), then three
    // clears: the first read at 4 bits, the others at 3. Then 2 and 6 == next
    // free code ("2 2"), and the end code at 3 bits.
    CodeWriter writer;
    for (int code : {4, 1, 6, 6}) {
        writer.Put(code, 3);
    }
    writer.Put(4, 4);
    for (int code : {4, 4, 2, 6, 5}) {
        writer.Put(code, 3);
    }
    const std::vector<uint8_t> gif = MakeGif(2, kFourColours, SubBlocks(writer.bytes));
    ExpectDecodes(gif, Pixels({1, 1, 1, 1, 1, 2, 2, 2}));
}

TEST(GifDecoder, CodeEqualToNextFreeCodeIsPreviousStringPlusItsFirstCharacter)
{
    // 1 | 2 (adds 6 = "1 2") | 7 == next free: "2 2" (adds 7, width 4)
    // | 6 = "1 2" (adds 8 = "2 2 1") | 8 = "2 2 1" | end.
    ExpectDecodes(Gif(2, {4, 1, 2, 7, 6, 8, 5}), Pixels({1, 2, 2, 2, 1, 2, 2, 2, 1}));
}

TEST(GifDecoder, FirstCodeAfterClearAboveEndCodeIsIndexZero)
{
    // 6 and 7 are not in the table right after a clear: palette index 0,
    // which also becomes the previous string ("0"): 6 then decodes as "0 1".
    ExpectDecodes(Gif(2, {4, 6, 1, 6, 5}), Pixels({0, 1, 0, 1}));
    ExpectDecodes(Gif(2, {4, 7, 1, 6, 5}), Pixels({0, 1, 0, 1}));
}

TEST(GifDecoder, StreamWithoutLeadingClearStartsAsAfterAClear)
{
    // The first code is a plain literal and adds no entry, so 6 = "1 2".
    ExpectDecodes(Gif(2, {1, 2, 6, 5}), Pixels({1, 2, 1, 2}));
}

TEST(GifDecoder, AcceptsMinimumCodeSizeNine)
{
    // Clear 512, end 513, 10-bit codes. Characters take the palette entry of
    // their low 8 bits: literal 300 is entry 44.
    // 300 | 65 (adds 514 = "44 65") | 514 (adds 515 = "65 44")
    // | 516 == next free: "44 65 44" | end.
    const std::vector<PaletteColourEntry> colours = {{44, 128, 64, 32}, {65, 0xAB, 0xCD, 0xEF}};
    const Rgb565 a = 0x8204, b = 0xA61C;
    ExpectDecodes(Gif(9, {512, 300, 65, 514, 516, 513}, {255}, colours), {a, b, a, b, a, b, a});
}

// Clear, then 4 091 literals i % 4: entries 6..4095 fill the table, entry e
// standing for (lit[e-6], lit[e-5]); every width from 3 to 12 is passed.
// Then at 12 bits with no more additions: 4095 = "1 2", 4000 = "2 3", 3.
// Then a clear (12 bits) back to 3 bits: 1, 6 == next free = "1 1", end.
std::vector<int> FullTableCodes(std::vector<int>* indices)
{
    std::vector<int> codes = {4};
    for (int i = 0; i <= 4090; ++i) {
        codes.push_back(i % 4);
        indices->push_back(i % 4);
    }
    for (int code : {4095, 4000, 3, 4, 1, 6, 5}) {
        codes.push_back(code);
    }
    for (int i : {1, 2, 2, 3, 3, 1, 1, 1}) {
        indices->push_back(i);
    }
    return codes;
}

TEST(GifDecoder, FullTableGoesOnAtTwelveBitsUntilAClear)
{
    std::vector<int> indices;
    const std::vector<int> codes = FullTableCodes(&indices);
    ExpectDecodes(Gif(2, codes), Pixels(indices));
}

TEST(GifDecoder, CodesStraddleSubBlocks)
{
    // The same long stream cut into sub-blocks of many sizes: with one-byte
    // blocks every code of 9 or more bits spans two or three of them.
    std::vector<int> indices;
    const std::vector<int> codes = FullTableCodes(&indices);
    const std::vector<std::vector<size_t>> cuts = {{1}, {2}, {3, 254, 1}, {7}, {254}, {128, 1}};
    for (const std::vector<size_t>& sizes : cuts) {
        SCOPED_TRACE("first block size " + std::to_string(sizes[0]));
        ExpectDecodes(Gif(2, codes, sizes), Pixels(indices));
    }
    // A single 9-bit code split between two blocks of the example's kind:
    // clear, 65, 66, end = 36 bits; code 65 spans bytes 1 and 2.
    const std::vector<PaletteColourEntry> colours = {{65, 255, 0, 0}, {66, 0, 0, 255}};
    ExpectDecodes(Gif(8, {256, 65, 66, 257}, {2, 3}, colours), {kRed, kBlue});
}

TEST(GifDecoder, LeftoverTablesFromAnEarlierDecodeDoNotMatter)
{
    std::vector<int> indices;
    const std::vector<uint8_t> full = Gif(2, FullTableCodes(&indices));
    const std::vector<uint8_t> small = Gif(2, {4, 1, 2, 7, 6, 8, 5});
    const std::vector<Rgb565> smallPixels = Pixels({1, 2, 2, 2, 1, 2, 2, 2, 1});
    GifDecoder decoder;
    std::vector<Rgb565> out(indices.size());
    ASSERT_EQ(decoder.Decode(full.data(), out.data()), 1);
    EXPECT_EQ(out, Pixels(indices));
    out.assign(smallPixels.size(), kSentinel);
    ASSERT_EQ(decoder.Decode(small.data(), out.data()), 1);
    EXPECT_EQ(out, smallPixels);
    size_t written = 0;
    out.assign(indices.size(), kSentinel);
    ASSERT_EQ(decoder.DecodeSized(full.data(), full.size(), out.data(), out.size(), &written),
              GifOk);
    EXPECT_EQ(out, Pixels(indices));
}

TEST(GifDecoder, ReadsNoneOfTheHeaderButPaletteAndCodeSize)
{
    std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, kExampleData);
    for (int offset : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
        gif[offset] = 0x55;
    }
    for (int offset = 781; offset < 791; ++offset) {
        gif[offset] = 0x55;
    }
    gif.pop_back();  // no trailer either
    ExpectDecodes(gif, std::vector<Rgb565>(5, kWhite));
}

TEST(GifDecoder, ReadCodeTakesBitsLowFirstAcrossSubBlocks)
{
    // Blocks of 1 and 2 bytes: 0xB5 | 0x3C 0xF0. At 5 bits: 10101, then
    // 101 from 0xB5 with 00 from 0x3C, ... worked out bit by bit.
    const uint8_t data[] = {1, 0xB5, 2, 0x3C, 0xF0, 0};
    GifDecoder decoder;
    decoder.Reset();
    decoder.inputCursor = data;
    decoder.codeWidth = 5;
    EXPECT_EQ(decoder.ReadCode(), 0x15);  // bits 0-4 of 0xB5
    EXPECT_EQ(decoder.bitsLeft, 3);
    EXPECT_EQ(decoder.ReadCode(), 0x05);  // 101 (0xB5 >> 5), then 00 from 0x3C
    decoder.codeWidth = 12;
    // Bits 2-7 of 0x3C (001111) and 0xF0 low 6 bits (110000): 110000 001111.
    EXPECT_EQ(decoder.ReadCode(), 0xC0F);
    EXPECT_EQ(decoder.bitsLeft, 2);
    EXPECT_EQ(decoder.bytesLeftInBlock, 0);
    EXPECT_EQ(decoder.inputCursor, data + 5);
}

TEST(GifDecoder, ResetEmptiesTheCodeReader)
{
    GifDecoder decoder;
    decoder.bytesLeftInBlock = 17;
    decoder.bitsLeft = 5;
    decoder.Reset();
    EXPECT_EQ(decoder.bytesLeftInBlock, 0);
    EXPECT_EQ(decoder.bitsLeft, 0);
}

TEST(GifDecoder, ConstructorFillsTheCodeMasks)
{
    GifDecoder decoder;
    const int32_t masks[13] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095};
    for (int n = 0; n < 13; ++n) {
        EXPECT_EQ(decoder.codeMasks[n], masks[n]) << n;
    }
    EXPECT_NE(decoder.pixelStack, nullptr);
    EXPECT_NE(decoder.suffixTable, nullptr);
    EXPECT_NE(decoder.prefixTable, nullptr);
}

TEST(GifDecoder, DecodeStopsAStringThatWouldOverflowThePixelStack)
{
    // Malformed: 7 is above the next free code 6; the plain decoder takes it
    // like 6 ("1 1", adds 6, previous 7). The second 7 == next free walks the
    // fresh zero entry 7 ("0 0" + "1": pixels 0 0 1) and adds 7 with prefix
    // 7, a loop, which the third 7 would follow for ever.
    const std::vector<uint8_t> gif = [] {
        CodeWriter writer;
        for (int code : {4, 1, 7, 7}) {
            writer.Put(code, 3);
        }
        writer.Put(7, 4);
        writer.Put(5, 4);
        return MakeGif(2, kFourColours, SubBlocks(writer.bytes));
    }();
    GifDecoder decoder;
    std::vector<Rgb565> out(16, kSentinel);
    EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 0);
    std::vector<Rgb565> expected = Pixels({1, 1, 1, 0, 0, 1});
    expected.resize(16, kSentinel);
    EXPECT_EQ(out, expected);

    // The sized entry refuses the first 7.
    const SizedResult sized = DecodeSized(gif, 16);
    EXPECT_EQ(sized.status, GifCodeTooHigh);
    EXPECT_EQ(sized.written, 1u);
    EXPECT_EQ(sized.out[0], kWhite);
}

// The sized entry's faults, each on a small stream.

TEST(GifDecodeSized, InputShorterThanTheFixedHeader)
{
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, kExampleData);
    for (size_t size : {size_t(0), size_t(13), size_t(781), size_t(791)}) {
        SCOPED_TRACE(size);
        const SizedResult r = DecodeSized(gif, 8, size);
        EXPECT_EQ(r.status, GifShortHeader);
        EXPECT_EQ(r.written, 0u);
        EXPECT_EQ(r.out, std::vector<Rgb565>(16, kSentinel));
    }
    // 792 bytes hold the whole header: the stream then runs out at once.
    EXPECT_EQ(DecodeSized(gif, 8, 792).status, GifReadPastInput);
}

TEST(GifDecodeSized, ReadPastTheInput)
{
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, kExampleData, false);
    // Offsets: 792 length 2, 793 0x8C, 794 0x5D, 795 terminator.
    struct Case {
        size_t size;
        size_t written;
    };
    // 793: the length byte's block is empty; 794: 0x8C holds 4 and 1, then
    // code 6 needs a second byte.
    const Case cases[] = {{793, 0}, {794, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const SizedResult r = DecodeSized(gif, 8, c.size);
        EXPECT_EQ(r.status, GifReadPastInput);
        EXPECT_EQ(r.written, c.written);
        for (size_t i = 0; i < c.written; ++i) {
            EXPECT_EQ(r.out[i], kWhite);
        }
        EXPECT_EQ(r.out[c.written], kSentinel);
    }
    // The end code lies in 0x5D: the terminator is never needed.
    EXPECT_EQ(DecodeSized(gif, 8, 795).status, GifOk);
    EXPECT_EQ(DecodeSized(gif, 8, 796).status, GifOk);
    // Without the end code the next block's length byte is needed: codes 4,
    // 1, 6, 6 (3 bits) and 1 (4 bits) fill the two bytes exactly.
    CodeWriter writer;
    for (int code : {4, 1, 6, 6}) {
        writer.Put(code, 3);
    }
    writer.Put(1, 4);
    ASSERT_EQ(writer.bytes.size(), 2u);
    const std::vector<uint8_t> open =
        MakeGif(2, {{1, 255, 255, 255}}, SubBlocks(writer.bytes, {255}, false), false);
    const SizedResult r = DecodeSized(open, 8);
    EXPECT_EQ(r.status, GifReadPastInput);
    EXPECT_EQ(r.written, 6u);
}

TEST(GifDecodeSized, MorePixelsThanTheOutputHolds)
{
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, kExampleData);
    // 1 | "1 1" | "1 1": the output keeps the first pixels that fit.
    for (size_t count : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(count);
        const SizedResult r = DecodeSized(gif, count);
        EXPECT_EQ(r.status, GifOutputFull);
        EXPECT_EQ(r.written, count);
        EXPECT_EQ(std::vector<Rgb565>(r.out.begin(), r.out.begin() + count),
                  std::vector<Rgb565>(count, kWhite));
    }
    EXPECT_EQ(DecodeSized(gif, 5).status, GifOk);
}

TEST(GifDecodeSized, CodeMoreThanOneAboveTheNextFreeCode)
{
    // 1 | 2 (adds 6) | 7 == next free: "2 2" (adds 7, width 4) | 9 while
    // the next free code is 8.
    const SizedResult r = DecodeSized(Gif(2, {4, 1, 2, 7, 9, 5}), 8);
    EXPECT_EQ(r.status, GifCodeTooHigh);
    EXPECT_EQ(r.written, 4u);
    EXPECT_EQ(std::vector<Rgb565>(r.out.begin(), r.out.begin() + 4), Pixels({1, 2, 2, 2}));
    // Equal to the next free code is the ordinary case: 8 = "2 2" + "2".
    const SizedResult ok = DecodeSized(Gif(2, {4, 1, 2, 7, 8, 5}), 8);
    EXPECT_EQ(ok.status, GifOk);
    EXPECT_EQ(ok.written, 7u);
}

TEST(GifDecodeSized, BlockTerminatorBeforeTheEndCode)
{
    // One block with 0x0C: codes 4 and 1, then the terminator.
    const SizedResult r = DecodeSized(MakeGif(2, kFourColours, {1, 0x0C, 0}), 8);
    EXPECT_EQ(r.status, GifEarlyTerminator);
    EXPECT_EQ(r.written, 1u);
    EXPECT_EQ(r.out[0], kWhite);
}

TEST(GifDecodeSized, PixelsWrittenMayBeLeftOut)
{
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, kExampleData);
    GifDecoder decoder;
    std::vector<Rgb565> out(5, kSentinel);
    EXPECT_EQ(decoder.DecodeSized(gif.data(), gif.size(), out.data(), out.size(), nullptr), GifOk);
    EXPECT_EQ(out, std::vector<Rgb565>(5, kWhite));
    EXPECT_EQ(decoder.DecodeSized(gif.data(), gif.size(), out.data(), 2, nullptr), GifOutputFull);
}

TEST(GifDecodeSized, StatusTextsAreShortLowerCasePhrases)
{
    const GifStatus all[] = {GifOk,         GifShortHeader, GifBadCodeSize,   GifReadPastInput,
                             GifOutputFull, GifCodeTooHigh, GifStringTooLong, GifEarlyTerminator,
                             GifNoTables};
    std::vector<std::string> seen;
    for (GifStatus status : all) {
        const std::string text = GifStatusText(status);
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(text[0] >= 'a' && text[0] <= 'z');
        EXPECT_LT(text.size(), 50u);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        for (const std::string& other : seen) {
            EXPECT_NE(text, other);
        }
        seen.push_back(text);
    }
    EXPECT_STREQ(GifStatusText(GifOk), "ok");
    EXPECT_STREQ(GifStatusText(GifShortHeader), "shorter than the fixed header");
}

}  // namespace
