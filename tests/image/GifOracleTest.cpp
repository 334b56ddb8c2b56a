// The GIF decoder against giflib: pictures encoded by giflib's encoder in the
// accepted layout must decode to exactly what giflib's decoder gives, mapped
// through the conversion rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/GifDecoder.h"
#include "image/GifStreams.h"
#include "image/GiflibCodec.h"

namespace {

enum class Content {
    Solid,     // one colour
    Noise256,  // every pixel random over 256 colours
    Noise16,   // random over 16 colours
    Noise2,    // random over 2 colours
    Runs,      // horizontal runs of random length and colour
    Gradient,  // smooth bands
    Glyphs,    // font-sheet-like: background 0 with blocky shapes
    Mixed,     // runs in some bands, noise in others
};

IndexedPicture MakePicture(int width, int height, Content content, uint32_t seed)
{
    Random random{seed * 2654435761u + 1};
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.palette.resize(768);
    for (uint8_t& channel : picture.palette) {
        channel = static_cast<uint8_t>(random.Next() >> 24);
    }
    // Entry 0 dark (all channels below 16), as the built-in backgrounds.
    picture.palette[0] = 3;
    picture.palette[1] = 15;
    picture.palette[2] = 0;
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    int runLeft = 0;
    uint8_t runColour = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t v = 0;
            switch (content) {
                case Content::Solid:
                    v = 77;
                    break;
                case Content::Noise256:
                    v = static_cast<uint8_t>(random.Next() >> 24);
                    break;
                case Content::Noise16:
                    v = static_cast<uint8_t>(random.Below(16));
                    break;
                case Content::Noise2:
                    v = static_cast<uint8_t>(random.Below(2) * 200);
                    break;
                case Content::Runs:
                case Content::Mixed:
                    if (content == Content::Mixed && (y / 16) % 3 == 1) {
                        v = static_cast<uint8_t>(random.Next() >> 24);
                        break;
                    }
                    if (runLeft == 0) {
                        runLeft = 1 + random.Below(40);
                        runColour = static_cast<uint8_t>(random.Below(256));
                    }
                    --runLeft;
                    v = runColour;
                    break;
                case Content::Gradient:
                    v = static_cast<uint8_t>((x / 3 + y / 5) & 0xFF);
                    break;
                case Content::Glyphs:
                    v = ((x / 4) % 2 == 0 && ((x * 7 + y * 3) / 5) % 3 != 0 && y % 30 < 26)
                            ? static_cast<uint8_t>(1 + (x / 8) % 12)
                            : 0;
                    break;
            }
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] = v;
        }
    }
    return picture;
}

struct OracleCase {
    int width;
    int height;
    Content content;
    const char* name;
};

// Noise pictures of tens of thousands of pixels or more fill the 4 096-entry
// table many times over (each code adds an entry, strings stay short), so
// their streams carry clear codes in the middle and every width to 12.
const OracleCase kCases[] = {
    {1, 1, Content::Solid, "1x1 solid"},
    {2, 3, Content::Noise256, "2x3 noise"},
    {17, 13, Content::Noise16, "17x13 16-colour noise"},
    {1000, 1, Content::Runs, "1000x1 runs"},
    {1, 1000, Content::Noise2, "1x1000 2-colour noise"},
    {256, 30, Content::Glyphs, "256x30 glyphs"},
    {240, 80, Content::Gradient, "240x80 gradient"},
    {240, 80, Content::Solid, "240x80 solid"},
    {300, 200, Content::Noise2, "300x200 2-colour noise"},
    {300, 200, Content::Noise16, "300x200 16-colour noise"},
    {640, 480, Content::Noise256, "640x480 noise"},
    {640, 480, Content::Runs, "640x480 runs"},
    {1024, 256, Content::Mixed, "1024x256 runs and noise"},
    {333, 777, Content::Gradient, "333x777 gradient"},
};

TEST(GifOracle, DecodesWhatGiflibDecodes)
{
    uint32_t seed = 1;
    for (const OracleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const IndexedPicture picture = MakePicture(c.width, c.height, c.content, seed++);
        const std::vector<uint8_t> gif = GiflibEncode(picture);
        ASSERT_GT(gif.size(), 792u);

        // The accepted layout, so that the oracle exercises it.
        EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
        EXPECT_EQ(gif[10], 0xF7);
        EXPECT_EQ(gif[781], 0x2C);
        EXPECT_EQ(gif[790], 0x00);
        EXPECT_EQ(gif[791], 8);

        std::vector<Rgb565> expected;
        ASSERT_TRUE(GiflibDecodeRgb565(gif, &expected));
        const size_t count = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
        ASSERT_EQ(expected.size(), count);

        GifDecoder decoder;
        std::vector<Rgb565> out(count + 8, 0xDEAD);
        EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 1);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_EQ(std::vector<Rgb565>(out.begin() + count, out.end()),
                  std::vector<Rgb565>(8, 0xDEAD));

        std::vector<Rgb565> sized(count, 0xDEAD);
        size_t written = 0;
        EXPECT_EQ(decoder.DecodeSized(gif.data(), gif.size(), sized.data(), count, &written),
                  GifOk);
        EXPECT_EQ(written, count);
        EXPECT_EQ(sized, expected);
    }
}

TEST(GifOracle, NoiseReachesTheFullTable)
{
    // A 640 x 480 noise picture: 307 200 pixels in at least 100 000 codes,
    // far more than the 3 838 entries one table holds, so the stream must
    // carry clear codes in the middle. Count them by walking the stream with
    // the width rules (the first code after each clear adds no entry).
    const IndexedPicture picture = MakePicture(640, 480, Content::Noise256, 99);
    const std::vector<uint8_t> gif = GiflibEncode(picture);
    ASSERT_GT(gif.size(), 792u);
    std::vector<uint8_t> data;
    size_t pos = 792;
    while (pos < gif.size() && gif[pos] != 0) {
        const size_t length = gif[pos];
        data.insert(data.end(), gif.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                    gif.begin() + static_cast<std::ptrdiff_t>(pos + 1 + length));
        pos += 1 + length;
    }
    size_t bit = 0;
    auto next = [&](int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        }
        return code;
    };
    CodeSchedule schedule(8);
    bool afterClear = true;
    int clears = 0;
    int widest = 0;
    while ((bit + static_cast<size_t>(schedule.width)) <= data.size() * 8) {
        widest = std::max(widest, schedule.width);
        const int code = next(schedule.width);
        if (code == 257) {
            break;
        }
        if (code == 256) {
            ++clears;
            schedule.Clear();
            afterClear = true;
        } else if (afterClear) {
            afterClear = false;
        } else {
            schedule.Added();
        }
    }
    EXPECT_GT(clears, 10);
    EXPECT_EQ(widest, 12);
}

TEST(GifOracle, StreamWithoutLeadingClearAsGiflibReadsIt)
{
    // 4 x 1 pixels, m = 8, no clear code first: 65 | 66 (adds 258 = "65 66")
    // | 258 | end. giflib adds no entry for a stream's first code; neither do we.
    CodeWriter writer;
    for (int code : {65, 66, 258, 257}) {
        writer.Put(code, 9);
    }
    std::vector<uint8_t> gif =
        MakeGif(8, {{65, 255, 0, 0}, {66, 0, 0, 255}}, SubBlocks(writer.bytes));
    gif[6] = 4;  // screen 4 x 1
    gif[8] = 1;
    gif[786] = 4;  // image 4 x 1
    gif[788] = 1;
    std::vector<Rgb565> expected;
    ASSERT_TRUE(GiflibDecodeRgb565(gif, &expected));
    ASSERT_EQ(expected, (std::vector<Rgb565>{0xF000, 0x001E, 0xF000, 0x001E}));
    GifDecoder decoder;
    std::vector<Rgb565> out(4);
    EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 1);
    EXPECT_EQ(out, expected);
}

// A random well-formed code stream: literals, table codes up to the next free
// code (so codes equal to it too), clear codes now and then, sometimes no
// clear code first, and long enough now and then to fill the table and go on
// at 12 bits. Returns the picture as a width x 1 image of all its pixels.
std::vector<uint8_t> RandomStream(Random& random, int m, size_t* pixelCount)
{
    const int clear = 1 << m;
    const int firstFree = clear + 2;
    CodeWriter writer;
    CodeSchedule schedule(m);
    std::vector<int> length(4096, 1);  // pixels in the string of each code
    bool afterClear = true;
    int previous = 0;
    size_t count = 0;
    const int codes = 1 + random.Below(random.Below(4) == 0 ? 9000 : 600);
    if (random.Below(5) != 0) {
        writer.Put(clear, schedule.width);
    }
    for (int i = 0; i < codes && count < 60000; ++i) {
        if (random.Below(2500) == 0) {
            writer.Put(clear, schedule.width);
            schedule.Clear();
            afterClear = true;
            continue;
        }
        const bool full = schedule.nextFree >= 4096;
        int code;
        if (afterClear || random.Below(10) < 7) {
            code = random.Below(clear);  // a literal
        } else {
            // A table code, up to the one not yet in the table.
            const int top = full ? 4095 : schedule.nextFree;
            code = firstFree + random.Below(top - firstFree + 1);
        }
        writer.Put(code, schedule.width);
        const int pixels = code < clear                ? 1
                           : code == schedule.nextFree ? length[previous] + 1
                                                       : length[code];
        count += static_cast<size_t>(pixels);
        if (afterClear) {
            afterClear = false;
        } else {
            if (!full) {
                length[schedule.nextFree] = length[previous] + 1;
            }
            schedule.Added();
        }
        previous = code;
    }
    writer.Put(clear + 1, schedule.width);
    *pixelCount = count;
    std::vector<PaletteColourEntry> colours;
    for (int i = 0; i < 256; ++i) {
        colours.push_back({i, static_cast<uint8_t>(random.Next() >> 24),
                           static_cast<uint8_t>(random.Next() >> 24),
                           static_cast<uint8_t>(random.Next() >> 24)});
    }
    std::vector<size_t> blocks = {static_cast<size_t>(1 + random.Below(255))};
    std::vector<uint8_t> gif = MakeGif(m, colours, SubBlocks(writer.bytes, blocks));
    // Screen and image count * 1 pixels.
    gif[6] = gif[786] = static_cast<uint8_t>(count & 0xFF);
    gif[7] = gif[787] = static_cast<uint8_t>(count >> 8);
    gif[8] = gif[788] = 1;
    gif[9] = gif[789] = 0;
    return gif;
}

TEST(GifOracle, RandomStreamsAsGiflibReadsThem)
{
    Random random{777};
    GifDecoder decoder;
    int decoded = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int m = 2 + random.Below(7);
        size_t count = 0;
        const std::vector<uint8_t> gif = RandomStream(random, m, &count);
        if (count == 0 || count > 65535) {
            continue;
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + ", m = " + std::to_string(m));
        std::vector<Rgb565> expected;
        ASSERT_TRUE(GiflibDecodeRgb565(gif, &expected));
        ASSERT_EQ(expected.size(), count);
        std::vector<Rgb565> out(count + 8, 0xDEAD);
        EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 1);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_EQ(out[count], 0xDEAD);
        std::vector<Rgb565> sized(count);
        size_t written = 0;
        EXPECT_EQ(decoder.DecodeSized(gif.data(), gif.size(), sized.data(), count, &written),
                  GifOk);
        EXPECT_EQ(sized, expected);
        ++decoded;
    }
    EXPECT_GT(decoded, 250);
}

TEST(GifOracle, CutPicturesStopAtTheCutWithTheRightPixels)
{
    const IndexedPicture picture = MakePicture(64, 48, Content::Mixed, 7);
    const std::vector<uint8_t> gif = GiflibEncode(picture);
    std::vector<Rgb565> expected;
    ASSERT_TRUE(GiflibDecodeRgb565(gif, &expected));
    GifDecoder decoder;
    size_t lastWritten = 0;
    for (size_t size = 792; size <= gif.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<Rgb565> out(expected.size() + 8, 0xDEAD);
        size_t written = 0;
        const GifStatus status =
            decoder.DecodeSized(gif.data(), size, out.data(), expected.size(), &written);
        if (status == GifOk) {
            EXPECT_EQ(written, expected.size());
        } else {
            EXPECT_EQ(status, GifReadPastInput);
        }
        EXPECT_GE(written, lastWritten);  // more input never yields fewer pixels
        lastWritten = written;
        ASSERT_LE(written, expected.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written),
                               expected.begin()));
        EXPECT_EQ(out[written], 0xDEAD);  // nothing past the pixels counted
        EXPECT_EQ(std::vector<Rgb565>(out.end() - 8, out.end()), std::vector<Rgb565>(8, 0xDEAD));
    }
    EXPECT_EQ(lastWritten, expected.size());
}

TEST(GifOracle, DamagedPicturesStayInsideTheirBuffers)
{
    // Random damage to the code stream and the sub-block lengths: whatever
    // comes out, nothing is read or written outside the two buffers (the
    // sanitizer build checks the reads) and the count stays within bounds.
    const IndexedPicture picture = MakePicture(40, 30, Content::Noise16, 11);
    const std::vector<uint8_t> gif = GiflibEncode(picture);
    Random random{12345};
    GifDecoder decoder;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<uint8_t> damaged = gif;
        const int flips = 1 + random.Below(8);
        for (int i = 0; i < flips; ++i) {
            const size_t at =
                791 + static_cast<size_t>(random.Below(static_cast<int>(damaged.size() - 791)));
            damaged[at] = static_cast<uint8_t>(random.Next() >> 24);
        }
        damaged.resize(
            792 + static_cast<size_t>(random.Below(static_cast<int>(damaged.size() - 792 + 1))));
        // An exactly sized copy, so that any over-read leaves the allocation.
        std::vector<uint8_t> input(damaged.begin(), damaged.end());
        std::vector<Rgb565> out(1200 + 8, 0xDEAD);
        size_t written = 99999;
        const GifStatus status =
            decoder.DecodeSized(input.data(), input.size(), out.data(), 1200, &written);
        EXPECT_LE(written, 1200u);
        EXPECT_NE(status, GifNoTables);
        if (written < 1200) {
            EXPECT_EQ(out[written], 0xDEAD) << "trial " << trial;
        }
        EXPECT_EQ(std::vector<Rgb565>(out.end() - 8, out.end()), std::vector<Rgb565>(8, 0xDEAD))
            << "trial " << trial;
    }
}

}  // namespace
