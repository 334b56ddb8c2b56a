// The one reader of module files: bounded by the largest module file,
// standard input for "-", checked as the checked loader checks, with one
// line saying what is wrong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "common/ModuleFile.h"

namespace {

// Gives each test a private folder and deletes it, files and subfolders included, when the test
// leaves its scope, also after a failed ASSERT. An object must not be copied, since each copy
// would delete the same folder.
class TempDir {
public:
    TempDir()
    {
        // Local and writable because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/module-file-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string operator/(const std::string& leaf) const { return path_ + "/" + leaf; }

private:
    std::string path_;
};

// Has to return void for the ASSERT macros. "wb" truncates, so writing to a name again replaces
// the old contents.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

// Returns a new copy each time, so a test can shorten it without touching the built-in image.
std::vector<uint8_t> BuiltIn()
{
    return std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize);
}

}  // namespace

// Files full of sevens are no modules, yet ReadModuleFile accepts the one at the limit: it checks
// size alone. ReadWellFormedModule adds the check of the contents, and passes on the same size
// message when the file is too long.
TEST(ModuleFile, TheLimitIsTheLargestModuleWithTheLargestNamesBlock)
{
    // 180 + 256 x 13 + 3 x 255 x 64 + 10 x 131072 + 80 x 256, and 65536 of names.
    EXPECT_EQ(MaxModuleFileBytes, size_t(1449204));
    TempDir dir;
    WriteFile(dir / "largest", std::vector<uint8_t>(1449204, 7));
    WriteFile(dir / "over", std::vector<uint8_t>(1449205, 7));
    std::vector<uint8_t> data;
    std::string why;
    EXPECT_TRUE(ReadModuleFile(dir / "largest", &data, &why)) << why;
    EXPECT_EQ(data.size(), size_t(1449204));
    EXPECT_FALSE(ReadModuleFile(dir / "over", &data, &why));
    EXPECT_EQ(why, "1449205 bytes: larger than any module file (at most 1449204 bytes)");
    // The successful read before left 1449204 bytes here, so a refusal has to empty the vector,
    // not just leave it alone.
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(ReadWellFormedModule(dir / "over", &data, &why));
    EXPECT_EQ(why, "1449205 bytes: larger than any module file (at most 1449204 bytes)");
}

// No total can be known for a stream without an end, so the message says "more than" the limit
// where a regular file gets its exact size.
TEST(ModuleFile, AnEndlessStreamIsRefusedOneBytePastTheLimit)
{
    std::vector<uint8_t> data;
    std::string why;
    EXPECT_FALSE(ReadModuleFile("/dev/zero", &data, &why));
    EXPECT_EQ(why, "more than 1449204 bytes: larger than any module file (at most 1449204 bytes)");
    EXPECT_TRUE(data.empty());
}

TEST(ModuleFile, ADashIsTheStandardInput)
{
    TempDir dir;
    WriteFile(dir / "song.fc", BuiltIn());
    // A duplicate of the real standard input, kept to put it back afterwards, as later tests run
    // in the same process.
    const int saved = dup(STDIN_FILENO);
    const int fd = open((dir / "song.fc").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    dup2(fd, STDIN_FILENO);
    // Descriptor 0 now refers to the open file by itself, so this one is no longer needed.
    close(fd);
    std::vector<uint8_t> data;
    std::string why;
    // The result is kept and checked after standard input is restored, so no check runs while it
    // is redirected.
    const bool ok = ReadWellFormedModule("-", &data, &why);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(data, BuiltIn());
    // Messages show words in place of the dash, while other names stay as given.
    EXPECT_EQ(ShownInputName("-"), "standard input");
    EXPECT_EQ(ShownInputName("song.fc"), "song.fc");
}

// The reasons hold no path, so a caller can put the name in front of them.
TEST(ModuleFile, FilesThatCannotBeReadSayWhy)
{
    TempDir dir;
    std::vector<uint8_t> data;
    std::string why;
    EXPECT_FALSE(ReadWellFormedModule(dir / "missing.fc", &data, &why));
    EXPECT_EQ(why, "No such file or directory");
    ::mkdir((dir / "folder.fc").c_str(), 0755);
    EXPECT_FALSE(ReadWellFormedModule(dir / "folder.fc", &data, &why));
    EXPECT_EQ(why, "is a directory");
}

// Accepted bytes come back unchanged. The eight GIF bytes are refused for their magic although
// they are also far too short, while two bytes cannot hold a magic and are refused for their
// length.
TEST(ModuleFile, AModuleIsTakenAsItIsAndAnythingElseGetsTheCheckersReason)
{
    TempDir dir;
    WriteFile(dir / "song.fc", BuiltIn());
    std::vector<uint8_t> data;
    std::string why;
    ASSERT_TRUE(ReadWellFormedModule(dir / "song.fc", &data, &why)) << why;
    EXPECT_EQ(data, BuiltIn());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Null means that the exact wording is not fixed here.
        const char* reason;
    };
    std::vector<uint8_t> cut = BuiltIn();
    cut.resize(200);
    const Case cases[] = {
        {"picture.gif",
         {'G', 'I', 'F', '8', '7', 'a', 0, 0},
         "not a Future Composer module (magic \"GIF8\", not \"SMOD\" or \"FC14\")"},
        {"tiny.fc", {'S', 'M'}, "2 bytes, too short for a module"},
        {"cut.fc", cut, nullptr},  // the checker names the block that runs off the end
    };
    for (const Case& c : cases) {
        WriteFile(dir / c.name, c.bytes);
        // Clears the reason of the row before, so that the row without a fixed text proves that a
        // new one was written.
        why.clear();
        EXPECT_FALSE(ReadWellFormedModule(dir / c.name, &data, &why)) << c.name;
        if (c.reason) {
            EXPECT_EQ(why, c.reason) << c.name;
        } else {
            EXPECT_FALSE(why.empty()) << c.name;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        }
    }
}
