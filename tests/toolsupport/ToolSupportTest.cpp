/*
 * Checks whole-file writing, whole-file reading and the making of a WAV image, the first two
 * against the real file system. Tests that need files work in a TempDir of their own, whose
 * listing shows whether a temporary file was left behind. Written contents are read back through
 * Slurp, so the writer's checks do not lean on ReadWholeFile. The reader's tests do lay out their
 * input files with WriteFileAtomically, so a broken writer fails them too. The standard input test
 * changes stdin for the whole process and points it at /dev/null when it ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ToolSupport.h"

namespace {

// Owns its folder and removes it with everything inside at scope end. Do not copy it: the copy's
// destructor would delete the folder under the original.
class TempDir {
public:
    TempDir()
    {
        // A writable array, since mkdtemp puts the chosen name over the X's in place.
        char name[] = "/tmp/toolsupport-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string operator/(const std::string& leaf) const { return path_ + "/" + leaf; }
    const std::string& path() const { return path_; }
    // Names in the folder, sorted, one per line.
    std::string Listing() const
    {
        // -A shows names that begin with a dot, so a hidden temporary file would be noticed too;
        // an empty folder gives an empty string.
        std::string cmd = "ls -A '" + path_ + "'";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    }

private:
    std::string path_;
};

std::string Slurp(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a comparison with expected text
    // fails without an exception.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(WriteFileAtomically, WritesANewFileAndLeavesNothingElse)
{
    TempDir dir;
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir / "out.bin", "abc", 3, &why)) << why;
    EXPECT_EQ(Slurp(dir / "out.bin"), "abc");
    EXPECT_EQ(dir.Listing(), "out.bin\n");
}

TEST(WriteFileAtomically, ReplacesAnExistingFileWhole)
{
    TempDir dir;
    std::string why;
    // The old text is longer on purpose: writing over it without truncating would leave "newuch
    // longer old text".
    ASSERT_TRUE(WriteFileAtomically(dir / "out.bin", "a much longer old text", 22, &why));
    ASSERT_TRUE(WriteFileAtomically(dir / "out.bin", "new", 3, &why)) << why;
    EXPECT_EQ(Slurp(dir / "out.bin"), "new");
}

TEST(WriteFileAtomically, KeepsASymbolicLinkAndReplacesItsTarget)
{
    TempDir dir;
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir / "target", "old", 3, &why));
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(dir / "link", "fresh", 5, &why)) << why;
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell whether a regular
    // file had taken its place.
    ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Slurp(dir / "target"), "fresh");
    EXPECT_EQ(dir.Listing(), "link\ntarget\n");
}

TEST(WriteFileAtomically, WritesADeviceInPlace)
{
    std::string why;
    ASSERT_TRUE(WriteFileAtomically("/dev/null", "xyz", 3, &why)) << why;
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // Renaming a temporary file over the device would have left a regular file here.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(WriteFileAtomically, RefusesADirectoryAndAMissingFolder)
{
    TempDir dir;
    std::string why;
    EXPECT_FALSE(WriteFileAtomically(dir.path(), "x", 1, &why));
    EXPECT_EQ(why, "is a directory");
    EXPECT_FALSE(WriteFileAtomically(dir / "no/such/out.bin", "x", 1, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.Listing(), "");
}

TEST(ReadWholeFile, ReadsFilesAndNamesWhatIsWrong)
{
    TempDir dir;
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir / "f", "\x01\x02\x03", 3, &why));
    std::vector<uint8_t> data;
    ASSERT_TRUE(ReadWholeFile(dir / "f", &data, &why));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(ReadWholeFile(dir.path(), &data, &why));
    EXPECT_EQ(why, "is a directory");
    EXPECT_FALSE(ReadWholeFile(dir / "missing", &data, &why));
    EXPECT_EQ(why, "No such file or directory");
}

// The limit: a file of exactly `limit` bytes is read; one byte more is
// refused, whether the size is known beforehand (a regular file) or only
// found by reading (a pipe, a device).
TEST(ReadWholeFile, StopsOneBytePastItsLimit)
{
    TempDir dir;
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir / "ten", "0123456789", 10, &why));
    std::vector<uint8_t> data;
    EXPECT_TRUE(ReadWholeFile(dir / "ten", &data, &why, 10, "too long")) << why;
    EXPECT_EQ(data.size(), 10u);
    EXPECT_FALSE(ReadWholeFile(dir / "ten", &data, &why, 9, "larger than any test file"));
    // A regular file's size is known: the message says it.
    EXPECT_EQ(why, "10 bytes: larger than any test file");
    // The successful read above left ten bytes in data, so a refusal must also clear it.
    EXPECT_TRUE(data.empty());

    // /dev/zero never ends: the read stops after limit + 1 bytes.
    EXPECT_FALSE(ReadWholeFile("/dev/zero", &data, &why, 100000, "too long"));
    // With no size to report, the message names the limit instead.
    EXPECT_EQ(why, "more than 100000 bytes: too long");

    // A FIFO has no size beforehand.
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs in the background because opening a FIFO for writing waits for a reader, which is the
    // call below. 70000 bytes are enough to pass the limit of 65536.
    const std::string feed = "head -c 70000 /dev/zero >'" + fifo + "' &";
    ASSERT_EQ(std::system(feed.c_str()), 0);
    EXPECT_FALSE(ReadWholeFile(fifo, &data, &why, 65536, "too long"));
    EXPECT_EQ(why, "more than 65536 bytes: too long");
}

// "-" is standard input.
TEST(ReadWholeFile, ADashReadsStandardInput)
{
    TempDir dir;
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir / "in", "abc", 3, &why));
    ASSERT_NE(std::freopen((dir / "in").c_str(), "rb", stdin), nullptr);
    std::vector<uint8_t> data;
    EXPECT_TRUE(ReadWholeFile("-", &data, &why, 3, "too long")) << why;
    EXPECT_EQ(data, (std::vector<uint8_t>{'a', 'b', 'c'}));
    // The first read used up the stream; reopening starts again at byte 0.
    ASSERT_NE(std::freopen((dir / "in").c_str(), "rb", stdin), nullptr);
    EXPECT_FALSE(ReadWholeFile("-", &data, &why, 2, "too long"));
    // Standard input is a regular file here, so its size is known and reported.
    EXPECT_EQ(why, "3 bytes: too long");
    ASSERT_NE(std::freopen("/dev/null", "rb", stdin), nullptr);
}

TEST(MakeWavFile, HasTheCanonicalHeaderAndLittleEndianSamples)
{
    const int16_t samples[] = {1, -2};
    // The count is in samples, not bytes: 2 samples make 4 data bytes, so the RIFF size is 36 + 4
    // = 40. The sample -2 is 0xFFFE, stored as FE FF.
    std::vector<uint8_t> wav = MakeWavFile(samples, 2);
    const uint8_t expected[] = {
        'R',  'I',  'F', 'F', 40,   0,    0,    0, 'W',  'A',  'V',  'E',  // 36 + 4 data bytes
        'f',  'm',  't', ' ', 16,   0,    0,    0, 1,    0,    1,    0,    // PCM, mono
        0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0, 2,    0,    16,   0,    // 44100 Hz, 88200 B/s
        'd',  'a',  't', 'a', 4,    0,    0,    0, 0x01, 0x00, 0xFE, 0xFF};
    EXPECT_EQ(wav, std::vector<uint8_t>(expected, expected + sizeof expected));
}

}  // namespace
