// dis then asm (as fctool asm does it, names kept) gives back every
// well-formed module exactly: modules made at random (fixed seed) with blocks
// in any order, gaps, overlaps, odd size fields, packed samples, odd field-36
// values and trailing bytes, each kept only when the player's own check
// accepts it, with names blocks good and bad after them; the fuzz corpus,
// the built-in music and the module texts of the repository.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm/AsmTestSupport.h"
#include "fcasm/ModuleNames.h"
#include "player/Player.h"

namespace {

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    uint8_t Byte()
    {
        // Favour the codes and small values so that programs are dense in codes.
        switch (Below(4)) {
            case 0:
                return uint8_t(0xE0 + Below(11));
            case 1:
                return uint8_t(Below(8));
            default:
                return uint8_t(Next());
        }
    }

private:
    uint32_t state_;
};

std::vector<uint8_t> RandomModule(Random& r)
{
    const bool v14 = r.Chance(40);
    const size_t header = v14 ? 180 : 100;
    ModuleBytes m;
    m.Text(0, v14 ? "FC14" : "SMOD");
    m.Resize(header);

    uint32_t lengths[10];
    uint32_t tailSum = 0, plainSum = 0;
    for (int i = 0; i < 10; ++i) {
        lengths[i] = r.Chance(50) ? 0 : r.Below(3) == 0 ? r.Below(2) : 2 + r.Below(12);
        m.BE16(40 + 6 * size_t(i), lengths[i]);
        m.BE16(42 + 6 * size_t(i), r.Below(3) == 0 ? r.Next() & 0xFFFF : 0);
        m.BE16(44 + 6 * size_t(i), r.Below(3) == 0 ? r.Next() & 0xFFFF : 1);
        if (lengths[i] > 1) {
            tailSum += 2 * lengths[i] + 2;
            plainSum += 2 * lengths[i];
        }
    }
    uint32_t waveSum = 0;
    if (v14)
        for (int k = 0; k < 80; ++k) {
            uint32_t len = r.Chance(85) ? 0 : r.Chance(15) ? 129 + r.Below(127) : r.Below(9);
            m.Put(100 + size_t(k), {uint8_t(len)});
            len = std::min<uint32_t>(len, 128);
            if (len > 1) waveSum += 2 * len;
        }

    // Counts and size fields.
    const uint32_t entries = r.Below(5);
    uint32_t seqSize = 13 * entries + (r.Chance(30) ? r.Below(13) : 0);
    if (!v14 && r.Chance(10)) seqSize = 13 * (entries + 256);  // the count keeps 8 bits
    m.BE32(4, seqSize);
    const uint32_t seqBytes = seqSize;
    for (uint32_t i = 0; i < seqBytes; ++i) m.Put(header + i, {r.Byte()});

    // The other blocks go one after the other in a random order, with gaps
    // of random filler, sometimes on top of the block before.
    struct Block {
        int field;       // header field of the offset
        uint32_t bytes;  // what lies there
    } blocks[4];
    int order[4] = {0, 1, 2, 3};
    uint32_t counts[3];
    for (int k = 0; k < 3; ++k) {
        counts[k] = r.Below(4);
        int64_t size = 64 * int64_t(counts[k]) + (r.Chance(25) ? r.Below(64) : 0);
        if (r.Chance(8)) size -= 256 * 64;  // negative, the same count in 8 bits
        m.BE32(12 + 8 * size_t(k), uint32_t(size));
        blocks[k] = {8 + 8 * k, 64 * counts[k]};
    }
    blocks[3] = {32, tailSum + waveSum};
    for (int i = 3; i > 0; --i) std::swap(order[i], order[r.Below(uint32_t(i) + 1)]);
    size_t pos = header + seqBytes, lastStart = pos;
    for (int i : order) {
        size_t start = pos;
        if (r.Chance(20)) {
            size_t gap = 1 + r.Below(9);
            for (size_t g = 0; g < gap; ++g) m.Put(pos + g, {uint8_t(r.Next())});
            start = pos + gap;
        } else if (r.Chance(10) && i != 3) {
            start = lastStart;  // overlap the block before
        }
        if (blocks[i].bytes == 0 && r.Chance(30)) start = r.Next() & 0x7FFF;  // anywhere
        m.BE32(size_t(blocks[i].field), uint32_t(start));
        for (uint32_t b = 0; b < blocks[i].bytes; ++b)
            if (start + b >= m.bytes.size()) m.Put(start + b, {r.Byte()});
        lastStart = start;
        pos = std::max(pos, start + blocks[i].bytes);
    }
    // Field 36: what the version makes canonical, the plain sample sum
    // (packed), or anything.
    const uint32_t sampleOffset =
        uint32_t(m.bytes[32] << 24 | m.bytes[33] << 16 | m.bytes[34] << 8 | m.bytes[35]);
    switch (r.Below(4)) {
        case 0:
            m.BE32(36, v14 ? sampleOffset + plainSum : plainSum);
            break;
        case 1:
            m.BE32(36, r.Next());
            break;
        default:
            m.BE32(36, v14 ? sampleOffset + tailSum : tailSum);
    }
    if (r.Chance(25)) {
        size_t extra = 1 + r.Below(20);
        for (size_t i = 0; i < extra; ++i) m.Put(m.bytes.size(), {uint8_t(r.Next())});
    } else if (r.Chance(30) && m.bytes.size() > header + 2) {
        m.bytes.resize(m.bytes.size() - 1 - r.Below(2));  // the check may still accept it
    }
    return m.bytes;
}

TEST(FcasmRoundTrip, RandomWellFormedModules)
{
    Random r(20011);
    int wellFormed = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::vector<uint8_t> module = RandomModule(r);
        if (CheckModuleImage(module.data(), module.size(), nullptr) != 0) continue;
        ++wellFormed;
        std::string text, error;
        ASSERT_TRUE(DisassembleModule(module.data(), module.size(), &text, &error))
            << "round " << round << ": " << error;
        std::vector<uint8_t> again;
        ASSERT_TRUE(AssembleKeepingNames(text, &again, &error))
            << "round " << round << ": " << error;
        ASSERT_EQ(again, module) << "round " << round << "\n" << text;
    }
    // Most of them are well-formed; the test is void if none were.
    EXPECT_GT(wellFormed, 600);
}

// dis, then asm keeping names: the same bytes. Returns the text; *note gets
// what dis says about the names block.
std::string ExpectRoundTrip(const std::vector<uint8_t>& module, const std::string& what,
                            std::string* note = nullptr)
{
    std::string text, error, why;
    std::vector<DisFile> files;
    EXPECT_TRUE(
        DisassembleModule(module.data(), module.size(), DisOptions(), &text, &files, &error, &why))
        << what << ": " << error;
    std::vector<uint8_t> again;
    EXPECT_TRUE(AssembleKeepingNames(text, &again, &error)) << what << ": " << error;
    EXPECT_TRUE(again == module) << what << ": " << again.size() << " bytes come back of "
                                 << module.size() << "\n"
                                 << text;
    if (note) *note = why;
    return text;
}

// The number of blocks of each kind as the header gives them (0 when cut).
struct Counts {
    int patterns = 0, freqSeqs = 0, volSeqs = 0;
};

Counts CountsOf(const std::vector<uint8_t>& m)
{
    auto be32 = [&](size_t at) {
        return int32_t(uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 |
                       uint32_t(m[at + 2]) << 8 | m[at + 3]);
    };
    Counts c;
    c.patterns = (be32(12) / 64) & 0xFF;
    c.freqSeqs = (be32(20) / 64) & 0xFF;
    c.volSeqs = (be32(28) / 64) & 0xFF;
    return c;
}

// Names after random modules: good ones that dis prints, and blocks that it
// cannot use (a name that is a keyword, holds control codes or bytes that are
// not UTF-8, names a block the module lacks; an unknown item, items out of
// order, a cut name): each comes back byte for byte, and dis says why it left
// the bad ones as they are.
TEST(FcasmRoundTrip, RandomModulesWithNamesBlocks)
{
    Random r(777);
    int good = 0, bad = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> module = RandomModule(r);
        if (CheckModuleImage(module.data(), module.size(), nullptr) != 0) continue;
        const Counts c = CountsOf(module);
        ModuleNames names;
        for (int i = 0; i < c.patterns; ++i)
            if (r.Chance(60)) names.patterns[i] = "pat" + std::to_string(i);
        for (int i = 0; i < c.volSeqs; ++i)
            if (r.Chance(60)) names.volumeSequences[i] = "Ins_" + std::to_string(i);
        for (int i = 0; i < c.freqSeqs; ++i)
            if (r.Chance(60)) names.frequencySequences[i] = "f." + std::to_string(i);
        if (r.Chance(50)) names.sounds[int(r.Below(10))] = "kick";
        if (names.Empty()) names.sounds[0] = "snare";
        const int kind = int(r.Below(8));
        std::string expectNote;
        switch (kind) {
            case 0:
                names.sounds[1] = "loop";
                expectNote = "is a keyword";
                break;
            case 1:
                names.sounds[2] = "a\x1b[2Jb";
                expectNote = "'a\\x1B[2Jb'";
                break;
            case 2:
                names.sounds[3] = "\xff\xfe";
                expectNote = "'\\xFF\\xFE'";
                break;
            case 3:
                names.patterns[c.patterns] = "beyond";
                expectNote = "but the module has";
                break;
            default:
                break;
        }
        std::vector<uint8_t> block = EncodeModuleNames(names);
        if (kind == 4) {
            block[4] = 'x';  // the first item's kind
            expectNote = "unknown kind 'x'";
        } else if (kind == 5 && block.size() > 24) {
            // The length of the first name made longer than what follows.
            block[6] = 64;
            expectNote = "cannot be read";
        }
        module.insert(module.end(), block.begin(), block.end());
        std::string note;
        const std::string text = ExpectRoundTrip(module, "round " + std::to_string(round), &note);
        if (!expectNote.empty()) {
            ++bad;
            EXPECT_NE(note.find(expectNote), std::string::npos)
                << "round " << round << ": " << note;
            EXPECT_NE(text.find("\nnames raw\n"), std::string::npos) << text;
            // Whatever the names hold, the text is printable ASCII but for line breaks.
            for (char ch : note) ASSERT_TRUE(ch >= 0x20 && ch < 0x7F) << note;
        } else if (note.empty()) {
            ++good;
            for (const auto& [number, name] : names.patterns)
                EXPECT_NE(text.find("\npattern " + std::to_string(number) + " " + name + "\n"),
                          std::string::npos)
                    << text;
        }
    }
    EXPECT_GT(good, 100);
    EXPECT_GT(bad, 100);
}

// A block whose items fctool asm would write in another order is kept raw.
TEST(FcasmRoundTrip, NamesInAnotherOrderAreKeptAsTheyAre)
{
    std::vector<uint8_t> module;
    std::string error;
    ASSERT_TRUE(Assemble("version 1.3\npattern\n  C-3 0\n  end\npattern\n  end\n", &module,
                         &error))
        << error;
    // Pattern 1 before pattern 0, both well named.
    const std::vector<uint8_t> block = {'F', 'C', 'N', 'M', 'p', 1, 1, 'b', 'p', 0, 1, 'a',
                                        0,   0,   0,   20,  'F', 'C', 'N', 'M'};
    module.insert(module.end(), block.begin(), block.end());
    std::string note;
    const std::string text = ExpectRoundTrip(module, "out of order", &note);
    EXPECT_NE(note.find("not written as fctool asm writes one"), std::string::npos) << note;
    EXPECT_NE(text.find("names raw\n  data 46 43 4E 4D 70 01 01 62 70 00 01 61 00 00 00 14 46 43 "
                        "4E 4D\n"),
              std::string::npos)
        << text;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The modules of the fuzz corpus and the built-in music; every module text
// of the repository assembled with its names and without.
TEST(FcasmRoundTrip, EveryModuleOfTheRepository)
{
    namespace fs = std::filesystem;
    const fs::path top = ORNAVEL_SOURCE_DIR;
    int modules = 0, texts = 0;
    for (const auto& e : fs::directory_iterator(top / "fuzz/corpus/module")) {
        ExpectRoundTrip(ReadBytes(e.path()), e.path().string());
        ++modules;
    }
    for (const char* folder : {"tests", "fuzz/seeds", "src/assets/music", "bench"}) {
        for (const auto& e : fs::recursive_directory_iterator(top / folder)) {
            if (e.path().extension() != ".fcs") continue;
            const std::vector<uint8_t> bytes = ReadBytes(e.path());
            for (bool keepNames : {false, true}) {
                AsmOptions options;
                options.keepNames = keepNames;
                std::vector<uint8_t> module;
                std::string error;
                ASSERT_TRUE(AssembleModuleText(std::string(bytes.begin(), bytes.end()),
                                               e.path().string(), options, &module, &error))
                    << error;
                if (CheckModuleImage(module.data(), module.size(), nullptr) != 0) continue;
                std::string note;
                ExpectRoundTrip(module, e.path().string(), &note);
                // Only a names block given raw (a hostile one among the fuzz seeds) is left
                // as it is, with a note.
                const bool raw = keepNames && std::string(bytes.begin(), bytes.end())
                                                      .find("\nnames raw\n") != std::string::npos;
                EXPECT_EQ(note.empty(), !raw) << e.path() << ": " << note;
                ++texts;
            }
        }
    }
    EXPECT_GE(modules, 6);
    EXPECT_GE(texts, 10);
}

// The built-in music has no names; dis makes up none and asm adds none.
TEST(FcasmRoundTrip, TheBuiltInMusicGetsNoNamesBlock)
{
    const std::vector<uint8_t> builtIn =
        ReadBytes(std::filesystem::path(ORNAVEL_SOURCE_DIR) / "src/assets/built/module.fc");
    ASSERT_GT(builtIn.size(), 100u);
    size_t begin = 0;
    ASSERT_FALSE(FindModuleNamesBlock(builtIn.data(), builtIn.size(), &begin));
    std::string note;
    const std::string text = ExpectRoundTrip(builtIn, "built-in", &note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(text.find("names"), std::string::npos) << text;
    // Its loops jump to marks, which are not names.
    EXPECT_NE(text.find(" @"), std::string::npos) << text;
}

}  // namespace
