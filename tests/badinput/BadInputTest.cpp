// Damaged and hostile files through the command-line tools, as a user would
// give them: the built-in module cut short, with single bits flipped, with
// header fields pointing outside; empty files, directories, missing files;
// pictures with a bad code size or cut short.
//
// A file that is not well-formed must give exit code 2, exactly one line on
// stderr naming the file and what is wrong, and no output file (nor any
// temporary one) in the output folder. A file that is still well-formed
// after the change must be shown, rendered and disassembled with exit code 0
// (in the sanitizer builds, a sanitizer report fails the run).
//
// Whether a changed module is still well-formed is worked out here from the
// format's rules (every block the header names lies inside the file), not by
// asking the player's own check.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kModulePath = std::string(ORNAVEL_SOURCE_DIR) + "/src/assets/built/module.fc";
const std::string kFontPath = std::string(ORNAVEL_SOURCE_DIR) + "/src/assets/built/font.gif";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// ------------------------------------------------ the format's rules ---

int64_t S32(const std::vector<uint8_t>& m, size_t at)
{
    uint32_t v = (uint32_t(m[at]) << 24) | (uint32_t(m[at + 1]) << 16) |
                 (uint32_t(m[at + 2]) << 8) | uint32_t(m[at + 3]);
    return int32_t(v);
}

unsigned U16(const std::vector<uint8_t>& m, size_t at)
{
    return (unsigned(m[at]) << 8) | m[at + 1];
}

bool Fits(int64_t offset, int64_t bytes, size_t size)
{
    return bytes <= 0 || (offset >= 0 && offset + bytes <= int64_t(size));
}

// A module is well-formed when its magic is "SMOD" or "FC14", it holds its
// whole header, a 1.4 sequence has 0..256 entries, the 1.3 samples leave
// room for the 1344 bytes of built-in waveforms in the 81920 bytes of sound
// memory, and every block lies inside the file: the sequence after the
// header, the patterns and both kinds of sequences (counts: size / 13 or /
// 64, low 8 bits except a 1.4 sequence), the samples up to the end of the
// last one's sound (each earlier sample longer than one word takes
// 2 x length + 2 bytes), and in 1.4 the waveforms right after the samples.
bool WellFormed(const std::vector<uint8_t>& m)
{
    if (m.size() < 4) return false;
    const std::string magic(m.begin(), m.begin() + 4);
    const bool v14 = magic == "FC14";
    if (!v14 && magic != "SMOD") return false;
    const size_t header = v14 ? 180 : 100;
    if (m.size() < header) return false;

    int64_t entries = S32(m, 4) / 13;
    if (v14) {
        if (entries < 0 || entries > 256) return false;
    } else {
        entries &= 0xFF;
    }
    auto blocks = [&](size_t at) { return (S32(m, at) / 64) & 0xFF; };
    if (!Fits(int64_t(header), entries * 13, m.size())) return false;
    if (!Fits(S32(m, 8), blocks(12) * 64, m.size())) return false;
    if (!Fits(S32(m, 16), blocks(20) * 64, m.size())) return false;
    if (!Fits(S32(m, 24), blocks(28) * 64, m.size())) return false;

    int64_t taken = 0, soundEnd = 0;
    for (int i = 0; i < 10; ++i) {
        const int64_t length = U16(m, 40 + 6 * size_t(i));
        if (length > 1) {
            soundEnd = taken + 2 * length;
            taken += 2 * length + 2;
        }
    }
    if (!v14 && taken > 81920 - 1344) return false;
    if (!Fits(S32(m, 32), soundEnd, m.size())) return false;
    if (v14) {
        int64_t waves = 0;
        for (int k = 0; k < 80; ++k) {
            int64_t length = m[100 + size_t(k)];
            if (length > 128) length = 128;
            if (length > 1) waves += 2 * length;
        }
        if (!Fits(S32(m, 32) + taken, waves, m.size())) return false;
    }
    return true;
}

void PutS32(std::vector<uint8_t>& m, size_t at, int64_t value)
{
    const uint32_t v = uint32_t(int32_t(value));
    m[at] = uint8_t(v >> 24);
    m[at + 1] = uint8_t(v >> 16);
    m[at + 2] = uint8_t(v >> 8);
    m[at + 3] = uint8_t(v);
}

// A 1.4 module of `entries` sequence entries and nothing else: every entry
// plays pattern 0 (there are none, so 32 empty rows) at speed 3.
std::vector<uint8_t> SequenceOnly14(int entries)
{
    std::vector<uint8_t> m(180 + size_t(entries) * 13, 0);
    m[0] = 'F';
    m[1] = 'C';
    m[2] = '1';
    m[3] = '4';
    PutS32(m, 4, int64_t(entries) * 13);
    for (size_t at : {8, 16, 24, 32, 36}) PutS32(m, at, int64_t(m.size()));
    for (int e = 0; e < entries; ++e) m[180 + size_t(e) * 13 + 12] = 3;
    return m;
}

// ---------------------------------------------------------- the cases ---

enum class Kind {
    Module,   // a module through info, render and dis
    Picture,  // a picture through gif
    Path,     // a path that is no file: through info, render, dis and gif
};

struct Case {
    std::string name;
    Kind kind;
    std::vector<uint8_t> bytes;  // Module, Picture: the file's contents
    int expected;                // -1: worked out by WellFormed; else 0 or 2
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name << " (" << c.bytes.size() << " bytes)";
}

std::vector<Case> ModuleCases()
{
    std::vector<Case> cases;
    const std::vector<uint8_t> module = ReadBytes(kModulePath);
    if (module.size() < 200) return cases;  // the built-in module is missing: see MissingInputs

    // Cut short: a 1.3 module's last block is its sample data, which reach
    // to byte 9454 of the 9456 (4648 + 1602 + 1402 + 1002 + 800, the last
    // sample's two further bytes not needed), so every shorter cut below
    // that is broken.
    for (size_t n = 0; n < module.size(); n = n < 200 ? n + 1 : n + 97) {
        cases.push_back({"Cut" + std::to_string(n), Kind::Module,
                         std::vector<uint8_t>(module.begin(), module.begin() + long(n)), 2});
    }
    for (size_t n : {module.size() - 3, module.size() - 2, module.size() - 1}) {
        const int expected = n >= 9454 ? 0 : 2;
        cases.push_back({"Cut" + std::to_string(n), Kind::Module,
                         std::vector<uint8_t>(module.begin(), module.begin() + long(n)), expected});
    }

    // One bit flipped: every byte of the header and the sequence start, then
    // every 97th byte; the bit turns with the offset.
    for (size_t at = 0; at < module.size(); at = at < 200 ? at + 1 : at + 97) {
        std::vector<uint8_t> m = module;
        m[at] ^= uint8_t(1u << (at % 8));
        cases.push_back(
            {"Flip" + std::to_string(at) + "_" + std::to_string(at % 8), Kind::Module, m, -1});
    }

    // Header offsets and sizes pointing outside the file or negative.
    struct Field {
        const char* name;
        size_t at;
    };
    const Field offsets[] = {{"Patterns", 8}, {"FreqSeqs", 16}, {"VolSeqs", 24}, {"Samples", 32}};
    const Field sizes[] = {{"Sequence", 4}, {"Patterns", 12}, {"FreqSeqs", 20}, {"VolSeqs", 28}};
    const int64_t size = int64_t(module.size());
    for (const Field& f : offsets) {
        const std::pair<const char*, int64_t> values[] = {{"AtEnd", size},
                                                          {"Minus1", -1},
                                                          {"Minus64", -64},
                                                          {"Max", 0x7FFFFFFF},
                                                          {"Min", INT32_MIN}};
        for (const auto& v : values) {
            std::vector<uint8_t> m = module;
            PutS32(m, f.at, v.second);
            // Each of these blocks is non-empty in the built-in module.
            cases.push_back({std::string("Offset") + f.name + v.first, Kind::Module, m, 2});
        }
    }
    for (const Field& f : sizes) {
        const std::pair<const char*, int64_t> values[] = {
            {"Minus64", -64}, {"Max", 0x7FFFFFFF}, {"Min", INT32_MIN}, {"Whole", size}};
        for (const auto& v : values) {
            std::vector<uint8_t> m = module;
            PutS32(m, f.at, v.second);
            cases.push_back({std::string("Size") + f.name + v.first, Kind::Module, m, -1});
        }
    }
    // By hand: -64 / 64 = -1, low 8 bits 255 patterns = 16320 bytes from 360,
    // past the 9456-byte file; INT32_MIN / 64 = -2^25, low 8 bits 0: no
    // patterns, so the module is still well-formed.
    {
        std::vector<uint8_t> m = module;
        PutS32(m, 12, -64);
        cases.push_back({"PatternSizeMinus64ByHand", Kind::Module, m, 2});
        m = module;
        PutS32(m, 12, INT32_MIN);
        cases.push_back({"PatternSizeMinByHand", Kind::Module, m, 0});
    }
    // The first sample 65535 words long: 1.3 samples then take more than
    // 80576 bytes (and run past the file).
    {
        std::vector<uint8_t> m = module;
        m[40] = 0xFF;
        m[41] = 0xFF;
        cases.push_back({"SampleTooLong", Kind::Module, m, 2});
    }

    cases.push_back({"V14With300Entries", Kind::Module, SequenceOnly14(300), 2});
    cases.push_back({"V14With257Entries", Kind::Module, SequenceOnly14(257), 2});
    cases.push_back({"V14With256Entries", Kind::Module, SequenceOnly14(256), 0});
    cases.push_back({"Empty", Kind::Module, {}, 2});
    cases.push_back({"Junk", Kind::Module, {'A', 'B', 'C', 'D', 0, 0, 0, 0}, 2});
    return cases;
}

std::vector<Case> PictureCases()
{
    std::vector<Case> cases;
    const std::vector<uint8_t> font = ReadBytes(kFontPath);
    if (font.size() < 800) return cases;
    cases.push_back({"GifFont", Kind::Picture, font, 0});
    for (int m : {1, 10, 0, 255}) {
        std::vector<uint8_t> g = font;
        g[791] = uint8_t(m);
        cases.push_back({"GifCodeSize" + std::to_string(m), Kind::Picture, g, 2});
    }
    for (size_t n :
         {size_t(792), size_t(793), font.size() / 2, font.size() - 3, size_t(100), size_t(0)}) {
        cases.push_back({"GifCut" + std::to_string(n), Kind::Picture,
                         std::vector<uint8_t>(font.begin(), font.begin() + long(n)), 2});
    }
    {
        // The image descriptor says 256 x 29: one row fewer than the stream holds.
        std::vector<uint8_t> g = font;
        g[788] = 29;
        cases.push_back({"GifMorePixelsThanTheImage", Kind::Picture, g, 2});
        g = font;
        g[788] = 31;
        cases.push_back({"GifFewerPixelsThanTheImage", Kind::Picture, g, 2});
    }
    return cases;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases = ModuleCases();
    for (Case& c : PictureCases()) cases.push_back(std::move(c));
    cases.push_back({"Directory", Kind::Path, {}, 2});
    cases.push_back({"MissingFile", Kind::Path, {}, 2});
    return cases;
}

// -------------------------------------------------------- the running ---

struct ToolRun {
    int code;
    std::string out, err;
};

class BadInput : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // A folder of its own, so that runs from several build folders at
        // once do not meet.
        std::string pattern = ::testing::TempDir() + "badinput_" + GetParam().name + "_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(mkdir((dir_ + "/out").c_str(), 0755), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    ToolRun Fctool(const std::string& args)
    {
        const std::string o = dir_ + "/stdout", e = dir_ + "/stderr";
        const std::string cmd = std::string(FCTOOL_PATH) + " " + args + " >" + o + " 2>" + e;
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(o), ReadText(e)};
    }

    std::vector<std::string> OutputFolder()
    {
        std::vector<std::string> names;
        DIR* d = opendir((dir_ + "/out").c_str());
        if (!d) return names;
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
        return names;
    }

    // A refusal: exit 2, one line naming the file and saying what is wrong,
    // nothing in the output folder.
    void ExpectRefused(const std::string& what, const std::string& path, const ToolRun& r)
    {
        EXPECT_EQ(r.code, 2) << what << "\nstderr: " << r.err;
        int lines = 0;
        for (char c : r.err) lines += c == '\n';
        EXPECT_EQ(lines, 1) << what << "\nstderr: " << r.err;
        const size_t at = r.err.find(path + ": ");
        EXPECT_NE(at, std::string::npos) << what << " does not name " << path << ": " << r.err;
        if (at != std::string::npos) {
            EXPECT_GT(r.err.size(), at + path.size() + 3) << what << ": no reason: " << r.err;
        }
        EXPECT_TRUE(OutputFolder().empty()) << what << " left a file in the output folder";
    }

    void ExpectAccepted(const std::string& what, const ToolRun& r)
    {
        EXPECT_EQ(r.code, 0) << what << "\nstderr: " << r.err;
        EXPECT_EQ(r.err, "") << what;
    }

    std::string dir_;
};

TEST_P(BadInput, ToolsRefuseOrHandleIt)
{
    const Case& c = GetParam();
    if (c.kind == Kind::Path) {
        std::string path = dir_ + "/missing.fc";
        if (c.name == "Directory") {
            path = dir_ + "/folder.fc";
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }
        ExpectRefused("info", path, Fctool("info " + path));
        ExpectRefused("render", path, Fctool("render " + path + " -o " + dir_ + "/out/song.wav"));
        ExpectRefused("dis", path, Fctool("dis " + path + " -o " + dir_ + "/out/song.fcs"));
        ExpectRefused("gif", path, Fctool("gif " + path + " -o " + dir_ + "/out/picture.png"));
        return;
    }

    if (c.kind == Kind::Picture) {
        const std::string path = dir_ + "/picture.gif";
        WriteBytes(path, c.bytes);
        const ToolRun r = Fctool("gif " + path + " -o " + dir_ + "/out/picture.png");
        if (c.expected == 2) {
            ExpectRefused("gif", path, r);
            return;
        }
        ExpectAccepted("gif", r);
        // The font sheet is 256 x 30.
        EXPECT_EQ(r.out, path + ": 256 x 30, 7680 pixels\n");
        const std::vector<uint8_t> png = ReadBytes(dir_ + "/out/picture.png");
        ASSERT_GE(png.size(), 8u);
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        return;
    }

    const bool wellFormed = WellFormed(c.bytes);
    if (c.expected >= 0) {
        // The hand-made expectation and the rules must agree.
        ASSERT_EQ(wellFormed, c.expected == 0) << "the case's expectation is wrong";
    }
    const std::string path = dir_ + "/module.fc";
    WriteBytes(path, c.bytes);
    const ToolRun info = Fctool("info " + path);
    const ToolRun render = Fctool("render " + path + " -o " + dir_ + "/out/song.wav --seconds 0.5");
    const std::string wav = dir_ + "/out/song.wav";
    if (!wellFormed) {
        ExpectRefused("info", path, info);
        ExpectRefused("render", path, render);
        ExpectRefused("dis", path, Fctool("dis " + path + " -o " + dir_ + "/out/song.fcs"));
        // --force prints what it can of a module with a known magic: either
        // all of it, or a refusal as above.
        const ToolRun forced = Fctool("dis --force " + path + " -o " + dir_ + "/out/song.fcs");
        if (forced.code == 0) {
            ExpectAccepted("dis --force", forced);
            EXPECT_EQ(OutputFolder(), std::vector<std::string>{"song.fcs"});
        } else {
            ExpectRefused("dis --force", path, forced);
        }
        return;
    }
    ExpectAccepted("info", info);
    EXPECT_NE(info.out.find("well-formed: yes"), std::string::npos) << info.out;
    ExpectAccepted("render", render);
    // 0.5 s at 44100 Hz: 22050 samples of 2 bytes behind a 44-byte header.
    struct stat st {};
    ASSERT_EQ(stat(wav.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 44 + 2 * 22050);
    const ToolRun dis = Fctool("dis " + path + " -o " + dir_ + "/out/song.fcs");
    ExpectAccepted("dis", dis);
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

// Without the built-in files there would be no module or picture cases at all.
TEST(BadInputFiles, BuiltInFilesArePresent)
{
    EXPECT_GE(ReadBytes(kModulePath).size(), 9456u) << kModulePath;
    EXPECT_GE(ReadBytes(kFontPath).size(), 800u) << kFontPath;
}

}  // namespace
