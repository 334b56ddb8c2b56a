// Samples read from WAV files (through libsndfile) and written as WAV files.
// The expected points are worked out by hand from the conversion rules
// (docs/fcasm.md, 7.2); they are the points the WAV reader before libsndfile
// gave, so that every WAV file read before reads the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fcasm/SampleFile.h"
#include "fcasm/SampleWav.h"

namespace {

// Builds small WAV files in memory, passes them to DecodeWavSample and compares the resulting
// points or error text with what each table row expects. Le16, Le32 and Tag append fields in file
// order, Wav joins them into a whole file, and Points16 and Signed turn readable numbers into
// bytes. One table holds files that must decode, the other files that must be refused. The last
// test goes the other way: it checks the bytes from EncodeWavSample, then decodes them again.
void Le16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The low half goes first, since WAV numbers are little-endian: 22050 = 0x5622 comes out as 22 56
// 00 00.
void Le32(std::vector<uint8_t>& out, uint32_t v)
{
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}

// Copies exactly four characters and no terminator, so "fmt " needs its trailing space.
void Tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A WAV file with the given format and data bytes; `extra` chunks come
// between the format and the data.
std::vector<uint8_t> Wav(uint32_t channels, uint32_t bits, const std::vector<uint8_t>& data,
                         uint32_t format = 1, const std::vector<uint8_t>& extra = {},
                         uint32_t dataSize = 0xFFFFFFFE)
{
    std::vector<uint8_t> out;
    Tag(out, "RIFF");
    Le32(out, 0);  // not read
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    // The extensible format adds 2 + 2 + 4 + 16 = 24 bytes to the plain 16, giving 40. A size that
    // disagrees with the bytes written would misplace the chunk that follows.
    Le32(out, format == 0xFFFE ? 40 : 16);
    Le16(out, format);
    Le16(out, channels);
    Le32(out, 22050);
    Le32(out, 22050 * channels * bits / 8);
    Le16(out, channels * bits / 8);
    Le16(out, bits);
    if (format == 0xFFFE) {
        Le16(out, 22);    // extension size
        Le16(out, bits);  // valid bits
        Le32(out, 0);     // channel mask
        const uint8_t pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        out.insert(out.end(), pcm, pcm + 16);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    Tag(out, "data");
    // 0xFFFFFFFE stands for the true size; another value is written as given, so a case can claim
    // a size its data do not have. No pad byte is added after odd data.
    Le32(out, dataSize == 0xFFFFFFFE ? uint32_t(data.size()) : dataSize);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> Points16(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    // -512 becomes 0xFE00 and is stored as 00 FE.
    for (int v : values) Le16(out, uint32_t(uint16_t(int16_t(v))));
    return out;
}

// Points are two's complement in unsigned bytes, -128 as 0x80 and -1 as 0xFF, the form in which
// the decoder returns them.
std::vector<uint8_t> Signed(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(int8_t(v)));
    return out;
}

struct ConversionCase {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> points;
};

// GoogleTest finds this by argument lookup and shows the name in place of a dump of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class WavConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(WavConversion, GivesTheHandWorkedPoints)
{
    DecodedSound sound;
    std::string error;
    ASSERT_EQ(DecodeSoundFile(GetParam().file, &sound, &error), SoundFileResult::Decoded) << error;
    EXPECT_EQ(sound.points, GetParam().points);
    EXPECT_EQ(sound.rate, 22050u);
    EXPECT_EQ(sound.format, "WAV");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavConversion,
    testing::Values(
        // 8 bits: the unsigned point minus 128.
        ConversionCase{"Mono8", Wav(1, 8, {0, 1, 127, 128, 129, 255}),
                       Signed({-128, -127, -1, 0, 1, 127})},
        // 16 bits: floor((v + 128) / 256), limited.
        ConversionCase{"Mono16",
                       Wav(1, 16,
                           Points16({0, 127, 128, -128, -129, 383, 384, 32639, 32640, 32767, -32768,
                                     -32640, -32641})),
                       // 0, 255/256, 256/256, 0/256, -1/256, 511/256, 512/256, 32767/256,
                       // 32768/256 = 128 -> 127, 32895/256 -> 127, -32640/256 = -127.5,
                       // -32512/256 = -127, -32513/256 = -127.00...
                       Signed({0, 0, 1, 0, -1, 1, 2, 127, 127, 127, -128, -127, -128})},
        // Stereo 8 bits: floor((l + r + 1) / 2) of the signed points.
        ConversionCase{"Stereo8", Wav(2, 8, {128, 129, 0, 255, 0, 0, 255, 255, 127, 128}),
                       // (0+1+1)/2 = 1, (-128+127+1)/2 = 0, (-256+1)/2 = -127.5 -> -128,
                       // (254+1)/2 = 127.5 -> 127, (-1+0+1)/2 = 0
                       Signed({1, 0, -128, 127, 0})},
        // Stereo 16 bits: floor((l + r + 256) / 512).
        ConversionCase{
            "Stereo16",
            Wav(2, 16,
                Points16({256, 0, 255, 0, -256, -1, 32767, 32767, -32768, -32768, 1000, -1000})),
            // 512/512 = 1, 511/512 = 0, -1/512 -> -1, 65790/512 = 128.49 -> 127,
            // -65280/512 = -127.5 -> -128, 256/512 = 0
            Signed({1, 0, -1, 127, -128, 0})},
        // Other chunks before the data are skipped, an odd one with its pad byte.
        ConversionCase{"OtherChunks",
                       Wav(1, 8, {130}, 1, {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}),
                       Signed({2})},
        ConversionCase{"Extensible", Wav(1, 16, Points16({-512}), 0xFFFE), Signed({-2})},
        // A writer to a pipe leaves the data size open: the data run to the end.
        ConversionCase{"StreamedDataSize", Wav(1, 8, {0, 255}, 1, {}, 0xFFFFFFFF),
                       Signed({-128, 127})},
        // What libsndfile reads besides: 32-bit float (0.5 * 128 = 64, -1 -> -128),
        // 24 bits (v / 65536 rounded as above: 0x7FFF80 -> 127.998 -> 127 by the limit,
        // 0x008000 = 0.5 -> 1, 0xFF8000 = -0.5 -> 0).
        ConversionCase{"Float32",
                       Wav(1, 32, {0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF}, 3), Signed({64, -128})},
        ConversionCase{"Bits24", Wav(1, 24, {0x80, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x80, 0xFF}),
                       Signed({127, 1, 0})}),
    [](const testing::TestParamInfo<ConversionCase>& i) { return std::string(i.param.name); });

struct BadCase {
    const char* name;
    std::vector<uint8_t> file;
    SoundFileResult result;
    const char* reason;  // a part of libsndfile's words
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class WavRefusal : public testing::TestWithParam<BadCase> {};

TEST_P(WavRefusal, SaysWhatIsWrong)
{
    DecodedSound sound;
    std::string error;
    EXPECT_EQ(DecodeSoundFile(GetParam().file, &sound, &error), GetParam().result);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// Takes a copy, leaving the caller's file whole; n must not exceed its size, or resize would
// append zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n)
{
    v.resize(n);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavRefusal,
    testing::Values(
        BadCase{"NotRiff", {'R', 'I', 'F', 'Q', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                SoundFileResult::NoHeader, "ormat"},
        BadCase{"NoData", Cut(Wav(1, 8, {}), 36), SoundFileResult::NoHeader, "data"}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(SampleWav, WritesAnEightBitMonoFileThatReadsBackTheSamePoints)
{
    const std::vector<uint8_t> points = Signed({-128, -1, 0, 1, 127});
    const std::vector<uint8_t> file = EncodeWavSample(points.data(), points.size());
    // 44-byte header, 5 data bytes and a pad byte.
    ASSERT_EQ(file.size(), 50u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(file[4], 42);                     // 36 + 5 + 1
    EXPECT_EQ(file[22], 1);                     // mono
    EXPECT_EQ(file[24] | file[25] << 8, 8287);  // 3546895 / 428
    EXPECT_EQ(file[34], 8);                     // bits
    EXPECT_EQ(file[40], 5);                     // data bytes
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.begin() + 49),
              (std::vector<uint8_t>{0, 127, 128, 129, 255}));
    DecodedSound back;
    std::string error;
    ASSERT_EQ(DecodeSoundFile(file, &back, &error), SoundFileResult::Decoded) << error;
    EXPECT_EQ(back.points, points);
    EXPECT_EQ(back.rate, 8287u);
}

}  // namespace
