// Files are never lost or exposed, through every command of fctool and
// ornavel-capture, run as the built programs: an output that is an input is
// refused before anything is written, a replaced file keeps its mode bits, a
// file the user may not write is refused, long names work, dis --samples
// writes everything or nothing, and a failed write says why in words.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tools/FctoolRunner.h"

namespace {

using fctooltest::Result;

const std::string kModule = std::string(ORNAVEL_SOURCE_DIR) + "/src/assets/built/module.fc";
const std::string kPicture = std::string(ORNAVEL_SOURCE_DIR) + "/src/assets/built/font.gif";

class FileSafety : public fctooltest::FctoolRunner {
protected:
    void SetUp() override
    {
        FctoolRunner::SetUp();
        module = Read(kModule);
        Write("song.fc", module);
        Write("pic.gif", Read(kPicture));
        const Result r = Run("dis " + dir + "/song.fc -o " + dir + "/song.fcs");
        ASSERT_EQ(r.code, 0) << r.err;
        text = Read(dir + "/song.fcs");
    }

    std::string P(const std::string& name) const { return dir + "/" + name; }

    mode_t ModeOf(const std::string& name) const
    {
        struct stat st;
        return stat(P(name).c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }

    // Names in the folder that look like a writer's temporary file.
    std::vector<std::string> Leftovers(const std::string& folder) const
    {
        std::vector<std::string> found;
        const Result r = const_cast<FileSafety*>(this)->Shell(
            "find " + folder + " -name \"*.tmp-*\" -o -name \"*.old-*\"");
        size_t at = 0;
        while (at < r.out.size()) {
            size_t end = r.out.find('\n', at);
            found.push_back(r.out.substr(at, end - at));
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        return found;
    }

    std::vector<uint8_t> module, text;
};

// `fctool asm song.fcs -o song.fcs` once turned the only copy of a song's
// text into a module. Every command refuses an output that is its input,
// by name, through a symbolic link and through a hard link, and writes
// nothing.
TEST_F(FileSafety, AnOutputThatIsTheInputIsRefused)
{
    ASSERT_EQ(symlink("song.fcs", P("soft.fcs").c_str()), 0);
    ASSERT_EQ(link(P("song.fcs").c_str(), P("hard.fcs").c_str()), 0);
    ASSERT_EQ(symlink("song.fc", P("soft.fc").c_str()), 0);
    ASSERT_EQ(link(P("song.fc").c_str(), P("hard.fc").c_str()), 0);
    const std::string same = ": is also the input; nothing was written (choose another output)\n";
    auto through = [&](const std::string& input) {
        return ": is the same file as the input " + P(input) +
               "; nothing was written (choose another output)\n";
    };
    struct Case {
        std::string line, err;
    } const cases[] = {
        {"asm " + P("song.fcs") + " -o " + P("song.fcs"), "fctool asm: " + P("song.fcs") + same},
        {"asm " + P("song.fcs") + " -o " + P("soft.fcs"),
         "fctool asm: " + P("soft.fcs") + through("song.fcs")},
        {"asm " + P("song.fcs") + " -o " + P("hard.fcs"),
         "fctool asm: " + P("hard.fcs") + through("song.fcs")},
        {"render " + P("song.fc") + " --format wav -o " + P("song.fc"),
         "fctool render: " + P("song.fc") + same},
        {"render " + P("song.fc") + " --format wav -o " + P("hard.fc"),
         "fctool render: " + P("hard.fc") + through("song.fc")},
        {"dis " + P("song.fc") + " -o " + P("song.fc"), "fctool dis: " + P("song.fc") + same},
        {"dis " + P("song.fc") + " -o " + P("soft.fc"),
         "fctool dis: " + P("soft.fc") + through("song.fc")},
        {"gif " + P("pic.gif") + " -o " + P("pic.gif"), "fctool gif: " + P("pic.gif") + same},
        // Standard output opened onto the input file itself, not emptied.
        {"dis - <" + P("song.fc") + " 1<>" + P("hard.fc"),
         "fctool dis: standard output: is the same file as the input standard input; nothing "
         "was written (choose another output)\n"},
    };
    for (const Case& c : cases) {
        const Result r = Shell("FCTOOL " + c.line);
        EXPECT_EQ(r.code, 2) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
        EXPECT_EQ(Read(P("song.fcs")), text) << c.line;
        EXPECT_EQ(Read(P("song.fc")), module) << c.line;
        EXPECT_EQ(Read(P("pic.gif")), Read(kPicture)) << c.line;
    }
    EXPECT_EQ(Files(), (std::set<std::string>{"hard.fc", "hard.fcs", "pic.gif", "soft.fc",
                                              "soft.fcs", "song.fc", "song.fcs"}));
    // Pipes are no files: text in, module out, as it should be.
    const Result piped =
        Shell("FCTOOL asm - -o - <" + P("song.fcs") + " | FCTOOL info - >/dev/null");
    EXPECT_EQ(piped.code, 0) << piped.err;
}

// A replaced file keeps its permission bits exactly: a 0600 file is not
// made readable by everyone.
TEST_F(FileSafety, AReplacedOutputKeepsItsModeBits)
{
    const std::string lines[] = {
        "asm " + P("song.fcs") + " -o " + P("out"),
        "render " + P("song.fc") + " --seconds 0.1 --format wav -o " + P("out"),
        "render " + P("song.fc") + " --seconds 0.1 --format flac -o " + P("out"),
        "dis " + P("song.fc") + " -o " + P("out"),
        "gif " + P("pic.gif") + " -o " + P("out"),
    };
    for (const std::string& line : lines) {
        for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0751)}) {
            Write("out", {'o', 'l', 'd'});
            ASSERT_EQ(chmod(P("out").c_str(), mode), 0);
            const Result r = Run(line);
            EXPECT_EQ(r.code, 0) << line << ": " << r.err;
            EXPECT_NE(Read(P("out")), (std::vector<uint8_t>{'o', 'l', 'd'})) << line;
            EXPECT_EQ(ModeOf("out"), mode) << line << " " << std::oct << mode;
        }
    }
}

// As the unprivileged user 65534 (the tests run as root): a file that user
// may not write is refused, as sox refuses it, even where the folder would
// let it be replaced; the user's own 0600 file stays 0600 and the user's.
TEST_F(FileSafety, AFileTheUserMayNotWriteIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "setpriv to user 65534 takes root";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    Write("roots.fc", {'r', 'o', 'o', 't'});
    ASSERT_EQ(chmod(P("roots.fc").c_str(), 0644), 0);
    Write("mine.fc", {'o', 'l', 'd'});
    ASSERT_EQ(chown(P("mine.fc").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(P("mine.fc").c_str(), 0600), 0);
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups FCTOOL ";
    const std::string lines[] = {
        "asm " + P("song.fcs") + " -o ",
        "render " + P("song.fc") + " --seconds 0.1 --format wav -o ",
        "dis " + P("song.fc") + " -o ",
        "gif " + P("pic.gif") + " -o ",
    };
    for (const std::string& line : lines) {
        Result r = Shell(nobody + line + P("roots.fc"));
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_NE(r.err.find(P("roots.fc") + ": Permission denied\n"), std::string::npos) << r.err;
        EXPECT_EQ(Read(P("roots.fc")), (std::vector<uint8_t>{'r', 'o', 'o', 't'}));
        r = Shell(nobody + line + P("mine.fc"));
        EXPECT_EQ(r.code, 0) << line << ": " << r.err;
        struct stat st;
        ASSERT_EQ(stat(P("mine.fc").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600)) << line;
        EXPECT_EQ(st.st_uid, uid_t(65534)) << line;
    }
    EXPECT_TRUE(Leftovers(dir).empty());
}

// Names of 255 bytes, the most a folder entry takes, though the temporary
// name beside them would be longer.
TEST_F(FileSafety, NamesOf255BytesWork)
{
    const std::string name(251, 'n');
    struct Case {
        std::string line, written;
    } const cases[] = {
        {"asm " + P("song.fcs") + " -o " + P(name + ".fcx"), name + ".fcx"},
        {"render " + P("song.fc") + " --seconds 0.1 -o " + P(name + ".wav"), name + ".wav"},
        {"dis " + P("song.fc") + " -o " + P(name + ".txt"), name + ".txt"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.written.size(), 255u);
        Result r = Run(c.line);
        EXPECT_EQ(r.code, 0) << r.err;
        r = Run(c.line);  // and once more, replacing it
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(Read(P(c.written)).empty());
    }
    EXPECT_TRUE(Leftovers(dir).empty());
}

// A failed write says why in words, on every output, and ends with exit
// code 2: no libFLAC enum, no silent success.
TEST_F(FileSafety, AFailedWriteSaysWhy)
{
    const std::string full = ": No space left on device\n";
    struct Case {
        std::string line, err;
    } const cases[] = {
        {"render " + P("song.fc") + " --seconds 1 --format flac -o /dev/full",
         "fctool render: /dev/full" + full},
        {"render " + P("song.fc") + " --seconds 1 --format wav -o /dev/full",
         "fctool render: /dev/full" + full},
        {"render " + P("song.fc") + " --seconds 1 --format flac -o - >/dev/full",
         "fctool render: standard output" + full},
        {"gif " + P("pic.gif") + " >/dev/full", "fctool gif: standard output" + full},
        {"gif " + P("pic.gif") + " -o /dev/full", "fctool gif: /dev/full" + full},
        {"info " + P("song.fc") + " >/dev/full", "fctool info: standard output" + full},
        {"dis " + P("song.fc") + " >/dev/full", "fctool dis: standard output" + full},
        {"dis " + P("song.fc") + " -o /dev/full", "fctool dis: /dev/full" + full},
        {"asm " + P("song.fcs") + " -o - >/dev/full", "fctool asm: standard output" + full},
        {"--help >/dev/full", "fctool: standard output" + full},
        {"info --help >/dev/full", "fctool info: standard output" + full},
    };
    for (const Case& c : cases) {
        const Result r = Shell("FCTOOL " + c.line);
        EXPECT_EQ(r.code, 2) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
    }
}

// dis --samples writes through the same writer: nothing in DIR is replaced
// or followed unless --force is given, and then a link gives way to a
// regular file while what it pointed at stays.
TEST_F(FileSafety, DisSamplesNeverFollowsOrReplacesWithoutForce)
{
    ASSERT_EQ(mkdir(P("s").c_str(), 0755), 0);
    Write("elsewhere.wav", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(symlink("../elsewhere.wav", P("s/sample0.wav").c_str()), 0);
    const std::string line = "dis " + P("song.fc") + " --samples " + P("s") + " -o " + P("t.fcs");
    Result r = Run(line);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool dis: " + P("s/sample0.wav") +
                         ": is a symbolic link; --force replaces it with the sample as a regular "
                         "file\n");
    ASSERT_EQ(unlink(P("s/sample0.wav").c_str()), 0);
    Write("s/sample1.wav", {'o', 'l', 'd'});
    r = Run(line);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "fctool dis: " + P("s/sample1.wav") + ": already exists; --force replaces it\n");
    EXPECT_EQ(Read(P("s/sample1.wav")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Nothing was written: no text, no other sample.
    EXPECT_EQ(Files().count("t.fcs"), 0u);
    r = Shell("ls " + P("s"));
    EXPECT_EQ(r.out, "sample1.wav\n");

    ASSERT_EQ(symlink("../elsewhere.wav", P("s/sample0.wav").c_str()), 0);
    r = Run(line + " --force");
    EXPECT_EQ(r.code, 0) << r.err;
    struct stat st;
    ASSERT_EQ(lstat(P("s/sample0.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Read(P("elsewhere.wav")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(Slurp(P("s/sample1.wav")).substr(0, 4), "RIFF");
    EXPECT_TRUE(Leftovers(dir).empty());
}

// Where the file system refuses link() (FAT, exFAT), dis still replaces the
// text it wrote before, and the samples with --force, all in one go.
TEST_F(FileSafety, DisReplacesFilesWhereLinksAreRefused)
{
    const std::string preload = std::string("LD_PRELOAD=") + NOLINK_SHIM +
                                " ASAN_OPTIONS=verify_asan_link_order=0:$ASAN_OPTIONS FCTOOL";
    const std::string line = "dis " + P("song.fc") + " --samples " + P("s") + " -o " + P("t.fcs");
    Result r = Shell(preload + " " + line);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> first = Read(P("t.fcs"));
    Write("t.fcs", {'o', 'l', 'd'});
    Write("s/sample1.wav", {'o', 'l', 'd'});
    r = Shell(preload + " " + line + " --force");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Read(P("t.fcs")), first);
    EXPECT_EQ(Slurp(P("s/sample1.wav")).substr(0, 4), "RIFF");
    // And once more without samples, as 'dis -o song.fcs' run a second time.
    r = Shell(preload + " dis " + P("song.fc") + " -o " + P("song.fcs"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Read(P("song.fcs")), text);
    EXPECT_TRUE(Leftovers(dir).empty());
}

// A FIFO (or a device) in the samples folder is neither written into, which
// would block or leave it as it was, nor replaced: refused, with --force too.
TEST_F(FileSafety, DisSamplesRefusesAFifoInTheFolder)
{
    ASSERT_EQ(mkdir(P("s").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(P("s/sample1.wav").c_str(), 0644), 0);
    const Result r = Run("dis " + P("song.fc") + " --samples " + P("s") + " -o " + P("t.fcs") +
                         " --force");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool dis: " + P("s/sample1.wav") +
                         ": is a FIFO, not a regular file; nothing was written\n");
    struct stat st;
    ASSERT_EQ(lstat(P("s/sample1.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Files().count("t.fcs"), 0u);
    EXPECT_TRUE(Leftovers(dir).empty());
}

// The text form given to dis is named as such, as asm names a module.
TEST_F(FileSafety, DisOfModuleTextSaysToUseAsm)
{
    const Result r = Run("dis " + P("song.fcs"));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool dis: " + P("song.fcs") + ": this is module text; did you mean asm? "
                                                    "(fctool asm " + P("song.fcs") + " -o FILE)\n");
    Write("text.txt", text);
    const Result other = Run("dis " + P("text.txt"));
    EXPECT_EQ(other.code, 2);
    EXPECT_NE(other.err.find("this is module text; did you mean asm?"), std::string::npos)
        << other.err;
    // A text larger than any module file (1449204 bytes) is named by its
    // ending alone; one that cannot be read says why, whatever its name.
    std::vector<uint8_t> large = text;
    large.resize(1449205 + text.size(), '\n');
    Write("large.fcs", large);
    const Result big = Run("dis " + P("large.fcs"));
    EXPECT_EQ(big.code, 2);
    EXPECT_EQ(big.err, "fctool dis: " + P("large.fcs") + ": this is module text; did you mean "
                                                       "asm? (fctool asm " + P("large.fcs") +
                           " -o FILE)\n");
    const Result missing = Run("dis " + P("missing.fcs"));
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err, "fctool dis: " + P("missing.fcs") + ": No such file or directory\n");
    ASSERT_EQ(mkdir(P("folder.fcs").c_str(), 0755), 0);
    const Result folder = Run("dis " + P("folder.fcs"));
    EXPECT_EQ(folder.code, 2);
    EXPECT_EQ(folder.err, "fctool dis: " + P("folder.fcs") + ": is a directory\n");
}

// A report that cannot be written says why, in JSON as in text.
TEST_F(FileSafety, InfoThatCannotBeWrittenSaysWhy)
{
    for (const char* json : {"", " --json"}) {
        const Result r = Shell("FCTOOL info" + std::string(json) + " " + P("song.fc") + " >/dev/full");
        EXPECT_EQ(r.code, 2) << json;
        EXPECT_EQ(r.err, "fctool info: standard output: No space left on device\n") << json;
    }
}

// All or nothing: when the text cannot be written, no sample is left (and a
// folder the command made is gone); replaced samples keep their old bytes.
TEST_F(FileSafety, DisSamplesWritesAllOrNothing)
{
    Result r = Run("dis " + P("song.fc") + " --samples " + P("s") + " -o " + P("no/t.fcs"));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool dis: " + P("no/t.fcs") + ": No such file or directory\n");
    EXPECT_EQ(Files().count("s"), 0u);

    ASSERT_EQ(mkdir(P("s").c_str(), 0755), 0);
    Write("s/sample2.wav", {'o', 'l', 'd'});
    r = Run("dis " + P("song.fc") + " --samples " + P("s") + " --force -o /dev/full");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool dis: /dev/full: No space left on device\n");
    EXPECT_EQ(Read(P("s/sample2.wav")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    r = Shell("ls " + P("s"));
    EXPECT_EQ(r.out, "sample2.wav\n");
    r = Shell("FCTOOL dis " + P("song.fc") + " --samples " + P("s") + " --force >/dev/full");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool dis: standard output: No space left on device\n");
    EXPECT_EQ(Read(P("s/sample2.wav")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(Leftovers(dir).empty());
}

// The `file "..."` paths are what asm reads: relative to the text file, or
// to the current folder when the text goes to standard output, which is
// where asm of standard input reads them from.
TEST_F(FileSafety, DisSamplePathsResolveWhereAsmReadsThem)
{
    ASSERT_EQ(mkdir(P("text").c_str(), 0755), 0);
    Result r = Shell("cd " + dir + " && FCTOOL dis song.fc --samples wavs -o text/song.fcs");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string inFile = Slurp(P("text/song.fcs"));
    EXPECT_NE(inFile.find("file \"../wavs/sample0.wav\""), std::string::npos) << inFile;
    // From anywhere: the paths are the text's own.
    r = Shell("cd / && FCTOOL asm " + P("text/song.fcs") + " -o " + P("a.fc"));
    EXPECT_EQ(r.code, 0) << r.err;

    r = Shell("cd " + dir + " && FCTOOL dis song.fc --samples wavs2 > listed.fcs");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string onStdout = Slurp(P("listed.fcs"));
    EXPECT_NE(onStdout.find("file \"wavs2/sample0.wav\""), std::string::npos) << onStdout;
    r = Shell("cd " + dir + " && FCTOOL asm - -o b.fc < listed.fcs");
    EXPECT_EQ(r.code, 0) << r.err;
    // Both give the module's sound back: the same module as each other, and
    // the same as the one written with the samples inline.
    EXPECT_EQ(Read(P("a.fc")), Read(P("b.fc")));
    r = Run("asm " + P("song.fcs") + " -o " + P("c.fc"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Read(P("a.fc")), Read(P("c.fc")));
}

#ifdef CAPTURE_PATH

const std::string kCapture = CAPTURE_PATH;

// The capture refuses an output that is its module or another output, and
// writes nothing.
TEST_F(FileSafety, TheCaptureRefusesAnOutputThatIsAnInputOrAnotherOutput)
{
    ASSERT_EQ(link(P("song.fc").c_str(), P("hard.fc").c_str()), 0);
    Write("old.raw", {'o', 'l', 'd'});
    ASSERT_EQ(link(P("old.raw").c_str(), P("alias.wav").c_str()), 0);
    const std::string other = ": is written by another output already\n";
    struct Case {
        std::string arguments, err;
    } const cases[] = {
        {"--module " + P("song.fc") + " --raw " + P("song.fc"),
         ": is also the input; nothing was written (choose another output)\n"},
        {"--module " + P("song.fc") + " --wav " + P("hard.fc"),
         ": is the same file as the input " + P("song.fc") +
             "; nothing was written (choose another output)\n"},
        {"--raw " + P("x") + " --wav " + P("x"), other},
        {"--raw " + P("old.raw") + " --wav " + P("alias.wav"), other},
    };
    for (const Case& c : cases) {
        const Result r = Shell(kCapture + " --frames 2 -q " + c.arguments);
        EXPECT_EQ(r.code, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(Read(P("song.fc")), module);
        EXPECT_EQ(Read(P("old.raw")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    EXPECT_EQ(Files(), (std::set<std::string>{"alias.wav", "hard.fc", "old.raw", "pic.gif",
                                              "song.fc", "song.fcs"}));
}

// Interrupted, the capture leaves no temporary file behind: not of the raw
// and WAV files, not of the PNG frame being written; earlier files stay.
TEST_F(FileSafety, AnInterruptedCaptureLeavesNoTemporaryFiles)
{
    Write("old.raw", {'o', 'l', 'd'});
    ASSERT_EQ(chmod(P("old.raw").c_str(), 0600), 0);
    for (int signal : {SIGINT, SIGTERM}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(kCapture.c_str(), kCapture.c_str(), "--frames", "900000", "-q", "--png-dir",
                  P("frames").c_str(), "--force", "--raw", P("old.raw").c_str(), "--wav",
                  P("new.wav").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Frames are being written: the tenth is there.
        bool writing = false;
        for (int i = 0; i < 3000 && !writing; ++i) {
            writing = access(P("frames/frame-000010.png").c_str(), F_OK) == 0;
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(writing);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>()) << signal;
        EXPECT_EQ(Read(P("old.raw")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(ModeOf("old.raw"), mode_t(0600));
        EXPECT_EQ(Files().count("new.wav"), 0u);
    }
}

// A raw file the capture replaces keeps its mode bits.
TEST_F(FileSafety, TheCaptureKeepsTheModeBitsOfWhatItReplaces)
{
    Write("frames.raw", {'o', 'l', 'd'});
    Write("sound.wav", {'o', 'l', 'd'});
    ASSERT_EQ(chmod(P("frames.raw").c_str(), 0600), 0);
    ASSERT_EQ(chmod(P("sound.wav").c_str(), 0640), 0);
    const Result r =
        Shell(kCapture + " --frames 3 -q --raw " + P("frames.raw") + " --wav " + P("sound.wav"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Read(P("frames.raw")).size(), size_t(3 * 153600));
    EXPECT_EQ(ModeOf("frames.raw"), mode_t(0600));
    EXPECT_EQ(ModeOf("sound.wav"), mode_t(0640));
}

#endif

}  // namespace
