// Files written piece by piece: whole or not at all, with streams written
// straight through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/OutputFile.h"

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/outputfile-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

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

}  // namespace
