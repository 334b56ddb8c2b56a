// OutputFile in the cases a file system or a signal makes hard: replacing
// files where link() is refused (FAT and exFAT say EPERM), all or none of
// them still, and no temporary file left behind by any signal that ends the
// program, SIGXFSZ from a file-size limit among them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/OutputFile.h"

namespace {

int RefuseLinks(const char*, const char*)
{
    errno = EPERM;  // as vfat and exfat answer
    return -1;
}

class OutputFileCases : public testing::Test {
protected:
    void SetUp() override
    {
        dir = testing::TempDir() + "output_file_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
        saved = OutputFileLink;
    }
    void TearDown() override
    {
        OutputFileLink = saved;
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string P(const std::string& name) const { return dir + "/" + name; }

    void Put(const std::string& name, const std::string& text) const
    {
        std::ofstream(P(name), std::ios::binary) << text;
    }

    std::string Get(const std::string& name) const
    {
        std::ifstream in(P(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        if (!d) return names;
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
    int (*saved)(const char*, const char*) = nullptr;
};

TEST_F(OutputFileCases, ReplacesFilesWhereLinksAreRefused)
{
    OutputFileLink = RefuseLinks;
    Put("song.fcs", "old text");
    Put("kick.wav", "old kick");
    OutputFile text, kick, snare;
    std::string error;
    ASSERT_TRUE(kick.Open(P("kick.wav"), &error, OutputFile::Links::Replace)) << error;
    ASSERT_TRUE(snare.Open(P("snare.wav"), &error, OutputFile::Links::Replace)) << error;
    ASSERT_TRUE(text.Open(P("song.fcs"), &error)) << error;
    ASSERT_TRUE(kick.Write("new kick", 8, &error));
    ASSERT_TRUE(snare.Write("new snare", 9, &error));
    ASSERT_TRUE(text.Write("new text", 8, &error));
    size_t failed = 99;
    ASSERT_TRUE(OutputFile::CommitAll({&kick, &snare, &text}, &failed, &error)) << error;
    EXPECT_EQ(Get("song.fcs"), "new text");
    EXPECT_EQ(Get("kick.wav"), "new kick");
    EXPECT_EQ(Get("snare.wav"), "new snare");
    EXPECT_EQ(Names(), (std::vector<std::string>{"kick.wav", "snare.wav", "song.fcs"}));
}

// The last file cannot be put in place (a folder stands at its name by
// then): the files replaced before it come back, with links and without.
TEST_F(OutputFileCases, PutsEverythingBackWhenOneCannotBeReplaced)
{
    for (bool links : {true, false}) {
        OutputFileLink = links ? saved : RefuseLinks;
        std::system(("rm -rf '" + dir + "'/*").c_str());
        Put("a.wav", "old a");
        OutputFile a, fresh, last;
        std::string error;
        ASSERT_TRUE(a.Open(P("a.wav"), &error)) << error;
        ASSERT_TRUE(fresh.Open(P("fresh.wav"), &error)) << error;
        ASSERT_TRUE(last.Open(P("last.fcs"), &error)) << error;
        ASSERT_TRUE(a.Write("new a", 5, &error));
        ASSERT_TRUE(fresh.Write("fresh", 5, &error));
        ASSERT_TRUE(last.Write("text", 4, &error));
        ASSERT_EQ(mkdir(P("last.fcs").c_str(), 0777), 0);
        Put("last.fcs/inside", "x");
        size_t failed = 99;
        EXPECT_FALSE(OutputFile::CommitAll({&a, &fresh, &last}, &failed, &error));
        EXPECT_EQ(failed, 2u);
        EXPECT_EQ(Get("a.wav"), "old a") << links;
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "last.fcs"})) << links;
    }
}

// A child writes the file (an old one is there) and is ended by `signal`
// before it commits: it dies of that signal, the old file is as it was and
// no temporary file is left.
void ExpectSignalLeavesNoTemporary(const std::string& dir, int signal)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        OutputFile out;
        std::string error;
        if (!out.Open(dir + "/song.fc", &error) || !out.Write("new module", 10, &error)) _exit(3);
        raise(signal);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ", status " << status;
}

TEST_F(OutputFileCases, EverySignalThatEndsTheProgramRemovesTheTemporary)
{
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                       SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGSYS, SIGRTMIN, SIGRTMAX}) {
        Put("song.fc", "old module");
        ExpectSignalLeavesNoTemporary(dir, signal);
        EXPECT_EQ(Get("song.fc"), "old module") << signal;
        EXPECT_EQ(Names(), std::vector<std::string>{"song.fc"}) << "signal " << signal;
    }
}

// A file-size limit (ulimit -f) ends a writer with SIGXFSZ in the middle of
// a write.
TEST_F(OutputFileCases, AFileSizeLimitRemovesTheTemporary)
{
    Put("song.fc", "old module");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        OutputFile out;
        std::string error;
        if (!out.Open(dir + "/song.fc", &error)) _exit(3);
        const std::string block(65536, 'x');
        out.Write(block.data(), block.size(), &error);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(Get("song.fc"), "old module");
    EXPECT_EQ(Names(), std::vector<std::string>{"song.fc"});
}

}  // namespace
