// Files written piece by piece: whole or not at all, with streams written
// straight through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/OutputFile.h"
#include "common/ToolSupport.h"

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/outputfile-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        ForgetInputFiles();
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Writes `text` to `path` through an OutputFile.
    static bool Replace(const std::string& path, const std::string& text, std::string* why)
    {
        OutputFile file;
        return file.Open(path, why) && file.Write(text.data(), text.size(), why) &&
               file.Commit(why);
    }

    static mode_t ModeOf(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }

    // Runs `body` in a child process as the unprivileged user 65534 (nobody)
    // with no supplementary groups; its result is the child's.
    static bool AsNobody(bool (*body)(const std::string&), const std::string& dir)
    {
        pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                setresuid(65534, 65534, 65534) != 0)
                _exit(3);
            _exit(body(dir) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string Path(const std::string& leaf) const { return dir + "/" + leaf; }

    std::string Listing() const
    {
        FILE* p = popen(("ls -A '" + dir + "'").c_str(), "r");
        std::string out;
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static void Put(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string dir;
};

TEST_F(OutputFileTest, TheOldFileStaysUntilCommit)
{
    Put(Path("song.wav"), "old");
    OutputFile file;
    std::string why;
    ASSERT_TRUE(file.Open(Path("song.wav"), &why)) << why;
    EXPECT_TRUE(file.Seekable());
    ASSERT_TRUE(file.Write("new ", 4, &why)) << why;
    ASSERT_TRUE(file.Write("sound", 5, &why)) << why;
    EXPECT_EQ(file.Position(), 9u);
    EXPECT_EQ(Slurp(Path("song.wav")), "old");
    ASSERT_TRUE(file.Commit(&why)) << why;
    EXPECT_EQ(Slurp(Path("song.wav")), "new sound");
    EXPECT_EQ(Listing(), "song.wav\n");
}

TEST_F(OutputFileTest, WithoutCommitNothingIsLeft)
{
    Put(Path("kept.wav"), "old");
    {
        OutputFile file;
        std::string why;
        ASSERT_TRUE(file.Open(Path("kept.wav"), &why)) << why;
        ASSERT_TRUE(file.Write("half", 4, &why)) << why;
    }
    {
        OutputFile file;
        std::string why;
        ASSERT_TRUE(file.Open(Path("new.wav"), &why)) << why;
        ASSERT_TRUE(file.Write("half", 4, &why)) << why;
        file.Discard();
    }
    EXPECT_EQ(Slurp(Path("kept.wav")), "old");
    EXPECT_EQ(Listing(), "kept.wav\n");
}

TEST_F(OutputFileTest, SeeksBackToFillInAHeader)
{
    OutputFile file;
    std::string why;
    ASSERT_TRUE(file.Open(Path("out.bin"), &why)) << why;
    ASSERT_TRUE(file.Write("....body", 8, &why));
    ASSERT_TRUE(file.Seek(0, &why)) << why;
    ASSERT_TRUE(file.Write("HEAD", 4, &why));
    EXPECT_EQ(file.Position(), 4u);
    EXPECT_EQ(file.Size(), 8u);
    ASSERT_TRUE(file.Commit(&why)) << why;
    EXPECT_EQ(Slurp(Path("out.bin")), "HEADbody");
}

TEST_F(OutputFileTest, AFifoIsAStreamWrittenInPlace)
{
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // Copies what comes through the pipe into a file.
        int in = open(Path("pipe").c_str(), O_RDONLY);
        int out = open(Path("received").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char buffer[64];
        ssize_t n;
        while ((n = read(in, buffer, sizeof buffer)) > 0) {
            if (write(out, buffer, size_t(n)) != n) _exit(1);
        }
        close(out);
        _exit(0);
    }
    OutputFile file;
    std::string why;
    ASSERT_TRUE(file.Open(Path("pipe"), &why)) << why;
    EXPECT_FALSE(file.Seekable());
    EXPECT_FALSE(file.Seek(0, &why));
    ASSERT_TRUE(file.Write("through", 7, &why)) << why;
    ASSERT_TRUE(file.Commit(&why)) << why;
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_EQ(Slurp(Path("received")), "through");
    EXPECT_EQ(Listing(), "pipe\nreceived\n");
}

TEST_F(OutputFileTest, DashIsTheStandardOutput)
{
    // What GoogleTest has printed so far must not be copied into the child's
    // stdio buffer, where the child's own flush would write it into the file.
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        OutputFile file;
        std::string why;
        bool ok = file.Open("-", &why) && !file.Seekable() && file.Write("to stdout", 9, &why) &&
                  file.Commit(&why);
        // The standard output stays open after Commit.
        ok = ok && write(STDOUT_FILENO, "!", 1) == 1;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(Path("stdout")), "to stdout!");
    EXPECT_EQ(Listing(), "stdout\n");
}

TEST_F(OutputFileTest, ATerminatingSignalRemovesTheTemporaryFile)
{
    Put(Path("song.wav"), "old");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputFile file;
            std::string why;
            if (!file.Open(Path("song.wav"), &why) || !file.Write("half", 4, &why)) _exit(3);
            raise(signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Slurp(Path("song.wav")), "old") << signal;
        EXPECT_EQ(Listing(), "song.wav\n") << signal;
    }
}

TEST_F(OutputFileTest, RefusesADirectoryAndAMissingFolder)
{
    OutputFile file;
    std::string why;
    EXPECT_FALSE(file.Open(dir, &why));
    EXPECT_EQ(why, "is a directory");
    EXPECT_FALSE(file.Open(Path("no/such/out.wav"), &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(file.Write("x", 1, &why));
    EXPECT_EQ(Listing(), "");
}

// A replaced file keeps its permission bits exactly; a new one gets 0666
// less the umask.
TEST_F(OutputFileTest, AReplacedFileKeepsItsModeBits)
{
    const mode_t old = umask(022);
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(0444), mode_t(0604)}) {
        Put(Path("song.fc"), "old");
        ASSERT_EQ(chmod(Path("song.fc").c_str(), mode), 0);
        std::string why;
        ASSERT_TRUE(Replace(Path("song.fc"), "new", &why)) << why;  // root may write 0444
        EXPECT_EQ(Slurp(Path("song.fc")), "new");
        EXPECT_EQ(ModeOf(Path("song.fc")), mode) << std::oct << mode;
    }
    std::string why;
    ASSERT_TRUE(Replace(Path("fresh.fc"), "new", &why)) << why;
    EXPECT_EQ(ModeOf(Path("fresh.fc")), mode_t(0644));
    umask(old);
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsOwnerAndGroupWhereAllowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a file away takes root";
    Put(Path("theirs.fc"), "old");
    ASSERT_EQ(chown(Path("theirs.fc").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(Path("theirs.fc").c_str(), 0640), 0);
    std::string why;
    ASSERT_TRUE(Replace(Path("theirs.fc"), "new", &why)) << why;
    struct stat st;
    ASSERT_EQ(stat(Path("theirs.fc").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(65534));
    EXPECT_EQ(st.st_gid, gid_t(65534));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
}

// As an unprivileged user: a file the user may not write is refused and
// stays as it was, though the folder would let it be replaced by renaming;
// the user's own 0600 file stays 0600.
TEST_F(OutputFileTest, AFileTheUserMayNotWriteIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "the test changes to user 65534, which takes root";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    Put(Path("roots.fc"), "root's");
    ASSERT_EQ(chmod(Path("roots.fc").c_str(), 0644), 0);
    EXPECT_TRUE(AsNobody(
        [](const std::string& d) {
            std::string why;
            OutputFile file;
            if (file.Open(d + "/roots.fc", &why) || why != "Permission denied") return false;
            // Its own file, private to it.
            int fd = open((d + "/mine.fc").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0 || close(fd) != 0) return false;
            if (!Replace(d + "/mine.fc", "mine", &why)) return false;
            struct stat st;
            return stat((d + "/mine.fc").c_str(), &st) == 0 && (st.st_mode & 07777) == 0600 &&
                   st.st_uid == 65534;
        },
        dir));
    EXPECT_EQ(Slurp(Path("roots.fc")), "root's");
    EXPECT_EQ(Slurp(Path("mine.fc")), "mine");
    EXPECT_EQ(Listing(), "mine.fc\nroots.fc\n");
}

// An input of the program is never an output: not by its own name, not
// through a symbolic link, not through a hard link; nothing is written.
TEST_F(OutputFileTest, AnInputIsRefusedAsAnOutputByDeviceAndInode)
{
    Put(Path("song.fcs"), "the only copy");
    ASSERT_EQ(symlink("song.fcs", Path("soft.fcs").c_str()), 0);
    ASSERT_EQ(link(Path("song.fcs").c_str(), Path("hard.fcs").c_str()), 0);
    Put(Path("other.fcs"), "other");
    std::vector<uint8_t> data;
    std::string why;
    ASSERT_TRUE(ReadWholeFile(Path("song.fcs"), &data, &why)) << why;
    const std::string other = "is the same file as the input " + Path("song.fcs") +
                              "; nothing was written (choose another output)";
    const std::pair<std::string, std::string> cases[] = {
        {"song.fcs", "is also the input; nothing was written (choose another output)"},
        {"soft.fcs", other},
        {"hard.fcs", other},
    };
    for (const auto& [name, reason] : cases) {
        OutputFile file;
        EXPECT_FALSE(file.Open(Path(name), &why)) << name;
        EXPECT_EQ(why, reason) << name;
    }
    EXPECT_TRUE(Replace(Path("other.fcs"), "new", &why)) << why;
    EXPECT_EQ(Slurp(Path("song.fcs")), "the only copy");
    EXPECT_EQ(Listing(), "hard.fcs\nother.fcs\nsoft.fcs\nsong.fcs\n");
    // Once forgotten (a new run), the file may be written again.
    ForgetInputFiles();
    EXPECT_TRUE(Replace(Path("hard.fcs"), "replaced", &why)) << why;
}

// Two outputs open at once may not be the same file, existing or not.
TEST_F(OutputFileTest, TwoOpenOutputsMayNotBeOneFile)
{
    Put(Path("old.raw"), "old");
    ASSERT_EQ(link(Path("old.raw").c_str(), Path("alias.raw").c_str()), 0);
    std::string why;
    for (const auto& pair :
         {std::make_pair("x.raw", "x.raw"), std::make_pair("old.raw", "alias.raw"),
          std::make_pair("x.raw", "./x.raw")}) {
        OutputFile first, second;
        ASSERT_TRUE(first.Open(Path(pair.first), &why)) << why;
        EXPECT_FALSE(second.Open(Path(pair.second), &why)) << pair.second;
        EXPECT_EQ(why, "is written by another output already");
        first.Discard();
        // Once the first is done with, the name is free again.
        EXPECT_TRUE(second.Open(Path(pair.second), &why)) << why;
    }
    EXPECT_EQ(Slurp(Path("old.raw")), "old");
}

// A name of 255 bytes, the most a folder entry holds, works, though
// "NAME.tmp-XXXXXX" would not fit; the temporary name is cut at a UTF-8
// character's start. One byte more is refused by name.
TEST_F(OutputFileTest, NamesUpTo255BytesWork)
{
    const std::string ascii(255, 'a');
    std::string utf8 = "a";
    while (utf8.size() < 255) utf8 += "\xC3\xA9";  // é, each from an odd byte on
    ASSERT_EQ(utf8.size(), 255u);
    std::string why;
    for (const std::string& name : {ascii, utf8}) {
        ASSERT_TRUE(Replace(Path(name), "long", &why)) << why;
        EXPECT_EQ(Slurp(Path(name)), "long");
        ASSERT_TRUE(Replace(Path(name), "longer", &why)) << why;  // and replaced
        EXPECT_EQ(Slurp(Path(name)), "longer");
    }
    EXPECT_EQ(Listing(), ascii + "\n" + utf8 + "\n");
    const std::string temp = TemporaryNameBeside("d/" + utf8, ".tmp-");
    const std::string leaf = temp.substr(2);
    EXPECT_LE(leaf.size(), 255u);
    EXPECT_EQ(leaf.substr(leaf.size() - 11), ".tmp-XXXXXX");
    // 255 - 11 = 244 bytes would fit before the tag, but byte 244 is the
    // second of an é: the name is cut after "a" and 121 of them, 243 bytes.
    EXPECT_EQ(leaf.size() - 11, 243u);
    EXPECT_EQ(leaf.substr(0, 243), utf8.substr(0, 243));
    EXPECT_EQ(TemporaryNameBeside("short.wav", ".tmp-"), "short.wav.tmp-XXXXXX");
    OutputFile file;
    EXPECT_FALSE(file.Open(Path(ascii + "b"), &why));
    EXPECT_EQ(why, "File name too long");
}

// A symbolic link is followed to its target, also one that is not made yet;
// with Links::Replace the link itself gives way to a regular file.
TEST_F(OutputFileTest, LinksAreFollowedOrReplacedAsAsked)
{
    ASSERT_EQ(symlink("made-later.wav", Path("dangling").c_str()), 0);
    std::string why;
    ASSERT_TRUE(Replace(Path("dangling"), "made", &why)) << why;
    EXPECT_EQ(Slurp(Path("made-later.wav")), "made");
    char target[64] = {};
    ASSERT_GT(readlink(Path("dangling").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "made-later.wav");

    OutputFile file;
    ASSERT_TRUE(file.Open(Path("dangling"), &why, OutputFile::Links::Replace)) << why;
    ASSERT_TRUE(file.Write("own", 3, &why));
    ASSERT_TRUE(file.Commit(&why)) << why;
    struct stat st;
    ASSERT_EQ(lstat(Path("dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Slurp(Path("dangling")), "own");
    EXPECT_EQ(Slurp(Path("made-later.wav")), "made");
}

// CommitAll keeps all or none: when one rename fails, the files renamed
// before it are put back (the replaced one with its old bytes, the new one
// gone) and no temporary file stays.
TEST_F(OutputFileTest, CommitAllKeepsAllOrNone)
{
    Put(Path("a.wav"), "old a");
    std::string why;
    {
        OutputFile a, b, c;
        ASSERT_TRUE(a.Open(Path("a.wav"), &why) && a.Write("new a", 5, &why)) << why;
        ASSERT_TRUE(b.Open(Path("b.wav"), &why) && b.Write("new b", 5, &why)) << why;
        ASSERT_TRUE(c.Open(Path("c.wav"), &why) && c.Write("new c", 5, &why)) << why;
        // A folder that is not empty appears where c goes: its rename fails.
        ASSERT_EQ(mkdir(Path("c.wav").c_str(), 0755), 0);
        Put(Path("c.wav/inside"), "x");
        size_t failed = 99;
        EXPECT_FALSE(OutputFile::CommitAll({&a, &b, &c}, &failed, &why));
        EXPECT_EQ(failed, 2u);
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(Slurp(Path("a.wav")), "old a");
    EXPECT_EQ(Listing(), "a.wav\nc.wav\n");
    {
        OutputFile a, b;
        ASSERT_TRUE(a.Open(Path("a.wav"), &why) && a.Write("new a", 5, &why)) << why;
        ASSERT_TRUE(b.Open(Path("b.wav"), &why) && b.Write("new b", 5, &why)) << why;
        size_t failed = 99;
        ASSERT_TRUE(OutputFile::CommitAll({&a, &b}, &failed, &why)) << why;
    }
    EXPECT_EQ(Slurp(Path("a.wav")), "new a");
    EXPECT_EQ(Slurp(Path("b.wav")), "new b");
    EXPECT_EQ(Listing(), "a.wav\nb.wav\nc.wav\n");
}

}  // namespace
