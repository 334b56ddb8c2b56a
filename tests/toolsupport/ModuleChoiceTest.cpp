// Reading a module file for the intro: bounded, checked as the checked loader
// checks, with one line saying what is wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "common/ModuleChoice.h"

namespace {

// A folder of its own for each test, removed with all its contents at the end of the scope. Do not
// copy one: the first copy destroyed would delete the folder under the others.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/module-choice-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // Joins the path only; nothing is created.
    std::string operator/(const std::string& leaf) const { return path_ + "/" + leaf; }

private:
    std::string path_;
};

// ASSERT macros return from the function they stand in, so it must be void, and a failure here
// ends the helper, not the calling test.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    // Opening for writing has already made an empty file, and data() of an empty vector may be
    // null.
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

std::vector<uint8_t> BuiltIn()
{
    return std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize);
}

}  // namespace

// The limit is inclusive: ten bytes pass with 10 and fail with 9. Reading the empty file succeeds
// and must clear out what earlier reads left in the vector.
TEST(ModuleChoice, ReadsUpToTheLimitAndRefusesOneByteMore)
{
    TempDir dir;
    WriteFile(dir / "ten", std::vector<uint8_t>(10, 7));
    std::vector<uint8_t> data;
    std::string why;
    EXPECT_TRUE(ReadFileUpTo(dir / "ten", 10, &data, &why)) << why;
    EXPECT_EQ(data, std::vector<uint8_t>(10, 7));
    EXPECT_FALSE(ReadFileUpTo(dir / "ten", 9, &data, &why));
    EXPECT_EQ(why, "is larger than 9 bytes");
    WriteFile(dir / "empty", {});
    EXPECT_TRUE(ReadFileUpTo(dir / "empty", 10, &data, &why)) << why;
    EXPECT_TRUE(data.empty());
}

TEST(ModuleChoice, AnEndlessStreamIsRefusedAtTheLimit)
{
    // /dev/zero never ends: the read stops one chunk past the limit.
    std::vector<uint8_t> data;
    std::string why;
    // The device reports no useful size, so the limit has to act on the bytes read. 3 << 20 is
    // 3145728, which the message gives as 3 MiB, while a limit of 9 is given in bytes.
    EXPECT_FALSE(ReadFileUpTo("/dev/zero", 3u << 20, &data, &why));
    EXPECT_EQ(why, "is larger than 3 MiB");
    EXPECT_LE(data.size(), size_t(3u << 20));
    EXPECT_FALSE(ReadModuleForIntro("/dev/zero", &data, &why));
    EXPECT_EQ(why, "is larger than 16 MiB");
}

// A missing file gets the system's own error text. A folder exists and can be opened for reading
// on Linux, so it needs a reason of its own.
TEST(ModuleChoice, FilesThatCannotBeReadSayWhy)
{
    TempDir dir;
    std::vector<uint8_t> data;
    std::string why;
    EXPECT_FALSE(ReadModuleForIntro(dir / "missing.fc", &data, &why));
    EXPECT_EQ(why, "No such file or directory");
    ::mkdir((dir / "folder.fc").c_str(), 0755);
    EXPECT_FALSE(ReadModuleForIntro(dir / "folder.fc", &data, &why));
    EXPECT_EQ(why, "is a directory");
}

TEST(ModuleChoice, AModuleIsTakenAsItIsAndAnythingElseGetsTheCheckersReason)
{
    TempDir dir;
    WriteFile(dir / "song.fc", BuiltIn());
    std::vector<uint8_t> data;
    std::string why;
    ASSERT_TRUE(ReadModuleForIntro(dir / "song.fc", &data, &why)) << why;
    EXPECT_EQ(data, BuiltIn());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Null where the wording is left open; the reason must then just be one line that is not
        // empty.
        const char* reason;
    };
    std::vector<uint8_t> cut = BuiltIn();
    // Long enough to get past the length and magic checks, but too short for the data that the
    // header announces.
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
        // Without this, the text from the row before could satisfy the check that a reason was
        // given.
        why.clear();
        EXPECT_FALSE(ReadModuleForIntro(dir / c.name, &data, &why)) << c.name;
        if (c.reason) {
            EXPECT_EQ(why, c.reason) << c.name;
        } else {
            EXPECT_FALSE(why.empty()) << c.name;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        }
    }
}
