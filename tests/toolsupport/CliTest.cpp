#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Cli.h"

namespace {

// Runs a parse of `args` (after the command name) with a capture of stderr.
struct ParseResult {
    int code;
    std::string err;
};

ParseResult ParseArgs(ToolCommandLine& cl, std::vector<const char*> args)
{
    args.insert(args.begin(), "cmd");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int code = cl.Parse(static_cast<int>(args.size()), args.data());
    testing::internal::GetCapturedStdout();
    return {code, testing::internal::GetCapturedStderr()};
}

struct Fixture {
    ToolCommandLine cl{"fctool", "render", "test"};
    std::string file, out;
    double seconds = -1;
    int loops = -1;
    bool quiet = false;
    Fixture()
    {
        cl.App().add_option("FILE", file, "module")->required();
        cl.App().add_option("-o,--output", out, "output");
        cl.App().add_option("--seconds", seconds, "seconds")->transform(DecimalNumber());
        cl.App().add_option("--loops", loops, "loops")->transform(DecimalNumber());
        cl.AddQuiet(&quiet);
    }
};

TEST(Cli, ValueAfterASpaceOrAnEqualsSign)
{
    Fixture a;
    ASSERT_EQ(ParseArgs(a.cl, {"m.fc", "--seconds", "2", "-o", "x.wav"}).code, -1);
    EXPECT_EQ(a.seconds, 2.0);
    EXPECT_EQ(a.out, "x.wav");
    Fixture b;
    ASSERT_EQ(ParseArgs(b.cl, {"m.fc", "--seconds=2.5", "--output=y.raw"}).code, -1);
    EXPECT_EQ(b.seconds, 2.5);
    EXPECT_EQ(b.out, "y.raw");
}

TEST(Cli, DoubleDashEndsTheOptions)
{
    Fixture f;
    ASSERT_EQ(ParseArgs(f.cl, {"--", "-q"}).code, -1);
    EXPECT_EQ(f.file, "-q");
    EXPECT_FALSE(f.quiet);
}

TEST(Cli, ALoneDashIsAFileName)
{
    Fixture f;
    ASSERT_EQ(ParseArgs(f.cl, {"-", "-o", "-"}).code, -1);
    EXPECT_EQ(f.file, "-");
    EXPECT_EQ(f.out, "-");
}

TEST(Cli, ASingleOptionGivenTwiceIsAnError)
{
    Fixture f;
    ParseResult r = ParseArgs(f.cl, {"m.fc", "-o", "a.wav", "-o", "b.wav"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool render: --output given more than once (try 'fctool render --help')\n");
}

struct NumberCase {
    const char* text;
    bool accepted;
    int value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CliNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(CliNumbers, OnlyDecimalNumbersAreTaken)
{
    const NumberCase& c = GetParam();
    Fixture f;
    ParseResult r = ParseArgs(f.cl, {"m.fc", "--loops", c.text});
    if (c.accepted) {
        EXPECT_EQ(r.code, -1) << r.err;
        EXPECT_EQ(f.loops, c.value);
    } else {
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("is not a decimal number"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliNumbers,
                         testing::Values(NumberCase{"16", true, 16}, NumberCase{"010", true, 10},
                                         NumberCase{"0", true, 0}, NumberCase{"-3", true, -3},
                                         NumberCase{"0x10", false, 0}, NumberCase{"1e2", false, 0},
                                         NumberCase{"", false, 0}, NumberCase{"12abc", false, 0},
                                         NumberCase{"nan", false, 0}, NumberCase{" 5", false, 0}),
                         [](const testing::TestParamInfo<NumberCase>& i) {
                             return "case" + std::to_string(i.index);
                         });

TEST(Cli, FractionsWithLeadingZerosKeepTheirValue)
{
    Fixture f;
    ASSERT_EQ(ParseArgs(f.cl, {"m.fc", "--seconds", "00.25"}).code, -1);
    EXPECT_EQ(f.seconds, 0.25);
}

TEST(Cli, HelpAndVersionExitZero)
{
    Fixture a;
    EXPECT_EQ(ParseArgs(a.cl, {"--help"}).code, 0);
    Fixture b;
    EXPECT_EQ(ParseArgs(b.cl, {"--version"}).code, 0);
}

TEST(Cli, MissingFileAndUnknownOptionAreOneLineErrors)
{
    for (std::vector<const char*> args : {std::vector<const char*>{}, {"m.fc", "--bogus"}}) {
        Fixture f;
        ParseResult r = ParseArgs(f.cl, args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.rfind("fctool render: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

TEST(Cli, AnOptionalValueFollowsAnEqualsSignOnly)
{
    struct Case {
        std::vector<const char*> args;
        int code;
        std::string value, file, err;
    };
    const Case cases[] = {
        {{"m.fc"}, -1, "unset", "m.fc", ""},
        {{"--stereo", "m.fc"}, -1, "100", "m.fc", ""},
        {{"m.fc", "--stereo=50"}, -1, "50", "m.fc", ""},
        {{"--stereo=0", "m.fc"}, -1, "0", "m.fc", ""},
        {{"--stereo", "--", "m.fc"}, -1, "100", "m.fc", ""},
        // No value after a space: 50 is the file, m.fc one argument too many.
        {{"--stereo", "50", "m.fc"},
         2,
         "100",
         "50",
         "fctool render: unexpected argument: m.fc (try 'fctool render --help')\n"},
        {{"--stereo", "m.fc", "--stereo=20"},
         2,
         "20",
         "m.fc",
         "fctool render: --stereo given more than once (try 'fctool render --help')\n"},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::string stereo = "unset";
        f.cl.AddOptionalValue("--stereo", &stereo, "100", "PERCENT", "stereo");
        ParseResult r = ParseArgs(f.cl, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.size() << " " << r.err;
        EXPECT_EQ(r.err, c.err);
        if (c.code == -1) {
            EXPECT_EQ(stereo, c.value);
            EXPECT_EQ(f.file, c.file);
        }
    }
}

TEST(Cli, HelpShowsValueNamesAndOptionalValues)
{
    ToolCommandLine cl("fctool", "render", "Renders.");
    std::string file, out, stereo;
    double seconds = 0;
    cl.App().add_option("FILE", file, "the module")->required();
    cl.App().add_option("-o,--output", out, "the output")->option_text("OUT")->required();
    cl.App()
        .add_option("--seconds", seconds, "how long")
        ->transform(DecimalNumber())
        ->option_text("S");
    cl.AddOptionalValue("--stereo", &stereo, "100", "PERCENT", "two channels");
    const std::string help = cl.App().help();
    for (const char* shown : {"  FILE ", "the module", "  -o,--output OUT ", "  --seconds S ",
                              "  --stereo[=PERCENT] ", "two channels"}) {
        EXPECT_NE(help.find(shown), std::string::npos) << shown << " in\n" << help;
    }
    for (const char* hidden : {"{100}", "TEXT", "DECIMAL", "FLOAT"}) {
        EXPECT_EQ(help.find(hidden), std::string::npos) << hidden << " in\n" << help;
    }
}

TEST(Cli, FailNamesTheFile)
{
    ToolCommandLine cl("fctool", "info", "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(cl.Fail("song.fc", "too short"), 2);
    EXPECT_EQ(cl.Fail("", "no input"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "fctool info: song.fc: too short\nfctool info: no input\n");
}

TEST(Cli, AnExtraArgumentIsNamed)
{
    Fixture f;
    ParseResult r = ParseArgs(f.cl, {"m.fc", "n.fc"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool render: unexpected argument: n.fc (try 'fctool render --help')\n");
}

// The help starts with the usage, then the description; each option shows
// the name of its value, and long descriptions are wrapped within 79 columns.
TEST(Cli, HelpLayout)
{
    ToolCommandLine cl("fctool", "info", "Shows modules.\nOne per line.");
    cl.SetUsage("fctool info FILE...");
    std::vector<std::string> files;
    cl.App().add_option("FILE", files, "modules")->required()->type_name("");
    std::string out;
    cl.App()
        .add_option("-o,--output", out,
                    "a long description of an option that runs on and on until it no longer fits "
                    "one line beside the option names")
        ->type_name("OUT");
    cl.App().footer("Exit codes: 0 or 2.");
    testing::internal::CaptureStdout();
    const char* argv[] = {"info", "--help"};
    EXPECT_EQ(cl.Parse(2, argv), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(help.rfind("usage: fctool info FILE...\n\nShows modules.\nOne per line.\n", 0), 0u)
        << help;
    EXPECT_NE(help.find("\narguments:\n  FILE "), std::string::npos) << help;
    EXPECT_NE(help.find("\noptions:\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  -o,--output OUT "), std::string::npos) << help;
    EXPECT_NE(help.find("\nExit codes: 0 or 2.\n"), std::string::npos) << help;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace

namespace {

TEST(Cli, WholeNumbersAreDigitsOnlyUpToALength)
{
    struct Case {
        const char* text;
        size_t maxDigits;
        bool accepted;
        uint64_t value;
    };
    const Case cases[] = {
        {"7", 3, true, 7},     {"007", 3, true, 7},
        {"100", 3, true, 100}, {"1000", 3, false, 0},
        {"", 3, false, 0},     {"-1", 3, false, 0},
        {"+1", 3, false, 0},   {"1.5", 3, false, 0},
        {"0x2", 3, false, 0},  {"999999999", 9, true, 999999999},
    };
    for (const Case& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(ParseWholeNumber(c.text, c.maxDigits, &value), c.accepted)
            << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 12345u) << '"' << c.text << '"';
    }
}

}  // namespace
