/*
 * Runs command lines through ToolCommandLine and compares exit code, stored values and the exact
 * text on stderr. Most tests build a Fixture, which registers the options of a sample command, and
 * hand its parser to ParseArgs, which captures the output. Code -1 means that the arguments were
 * accepted and the command may go on, 0 that help or version was shown, and 2 that the input was
 * refused. Parsed values land in the Fixture's own fields, so a new Fixture is made for each
 * parse. The helpers for suggestions and whole numbers are also called directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Cli.h"

namespace {

// Runs a parse of `args` (after the command name) with a capture of stderr.
struct ParseResult {
    // -1 to carry on, otherwise the exit code for the process.
    int code;
    std::string err;
};

// The vector is taken by value so that a program name can be put in front without changing the
// caller's table. Standard output is captured and thrown away, which keeps help text out of the
// test log. Tests that look at the help fetch it themselves.
ParseResult ParseArgs(ToolCommandLine& cl, std::vector<const char*> args)
{
    args.insert(args.begin(), "cmd");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int code = cl.Parse(static_cast<int>(args.size()), args.data());
    testing::internal::GetCapturedStdout();
    return {code, testing::internal::GetCapturedStderr()};
}

// The options hold references and pointers to the fields beside them, so a Fixture must stay where
// it was built and outlive the parse. Copying one would leave the copy's parser writing into the
// first object.
struct Fixture {
    ToolCommandLine cl{"fctool", "render", "test"};
    std::string file, out, module, samples;
    // -1 lies outside what --seconds and --loops accept, so a field that still holds it shows that
    // its option was not given or not stored.
    double seconds = -1;
    int loops = -1;
    bool quiet = false;
    Fixture()
    {
        cl.App().add_option("FILE", file, "module")->required();
        cl.App().add_option("-o,--output", out, "output")->option_text("OUT");
        cl.App().add_option("--module", module, "module")->type_name("FILE");
        cl.App().add_option("--samples", samples, "samples")->option_text("DIR");
        // Values must be above 0 and at most 3600, and the "S" is the value name for the help.
        CLI::Option* s = cl.AddSeconds("--seconds", &seconds, false, 3600, "S", "seconds");
        CLI::Option* l = cl.AddWholeNumber("--loops", &loops, 1, 1000, "N", "loops");
        // Giving both is an error even when each value is good by itself.
        s->excludes(l);
        cl.AddQuiet(&quiet);
    }
};

TEST(Cli, ValueAfterASpaceOrAnEqualsSign)
{
    Fixture a;
    ASSERT_EQ(ParseArgs(a.cl, {"m.fc", "--seconds", "2", "-o", "x.wav"}).code, -1);
    // Exact comparison of doubles works here because 2 and 2.5 have exact binary forms.
    EXPECT_EQ(a.seconds, 2.0);
    EXPECT_EQ(a.out, "x.wav");
    Fixture b;
    ASSERT_EQ(ParseArgs(b.cl, {"m.fc", "--seconds=2.5", "--output=y.raw"}).code, -1);
    EXPECT_EQ(b.seconds, 2.5);
    EXPECT_EQ(b.out, "y.raw");
}

// After "--" even a registered option name is a plain argument: "-q" becomes FILE and the quiet
// flag stays false.
TEST(Cli, DoubleDashEndsTheOptions)
{
    Fixture f;
    ASSERT_EQ(ParseArgs(f.cl, {"--", "-q"}).code, -1);
    EXPECT_EQ(f.file, "-q");
    EXPECT_FALSE(f.quiet);
}

// "-" must pass both as the positional argument and as the value of -o, not be taken for an option
// without a name.
TEST(Cli, ALoneDashIsAFileName)
{
    Fixture f;
    ASSERT_EQ(ParseArgs(f.cl, {"-", "-o", "-"}).code, -1);
    EXPECT_EQ(f.file, "-");
    EXPECT_EQ(f.out, "-");
}

// The message uses the long name, --output, although the user typed -o. A repeated option is
// refused, so neither the first nor the last value silently wins.
TEST(Cli, ASingleOptionGivenTwiceIsAnError)
{
    Fixture f;
    ParseResult r = ParseArgs(f.cl, {"m.fc", "-o", "a.wav", "-o", "b.wav"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool render: --output given more than once (try 'fctool render --help')\n");
}

// Every refusal in words, exactly as a user reads it.
TEST(Cli, RefusalsAreInWords)
{
    // Errors in the shape of the command line, such as an unknown option or a missing argument,
    // end with this hint. Errors about a value do not, as their text already says what is wrong
    // with it.
    const std::string tryHelp = " (try 'fctool render --help')\n";
    // Each text leaves out the "fctool render: " prefix, which is added at the comparison. The
    // long --loops value exceeds 64 bits and must give the ordinary range message, not wrap round
    // to a small number. "-3" and "-1" after their options are read as values, while "--loops"
    // after -o is not, so -o counts as having none. With two extra arguments just the first is
    // named.
    const struct {
        std::vector<const char*> args;
        std::string err;
    } cases[] = {
        {{"m.fc", "--loops", "2.5"}, "--loops: '2.5' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops", "0"}, "--loops: '0' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops=1001"}, "--loops: '1001' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops", "0x10"}, "--loops: '0x10' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops", "-3"}, "--loops: '-3' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops", " 5"}, "--loops: ' 5' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops", "99999999999999999999"},
         "--loops: '99999999999999999999' is not a whole number from 1 to 1000\n"},
        {{"m.fc", "--loops", ""}, "--loops: empty value\n"},
        {{"m.fc", "--seconds", "0"}, "--seconds: must be more than 0\n"},
        {{"m.fc", "--seconds", "0.000"}, "--seconds: must be more than 0\n"},
        {{"m.fc", "--seconds", "-1"}, "--seconds: must be more than 0\n"},
        {{"m.fc", "--seconds", "1e3"}, "--seconds: '1e3' is not a number of seconds\n"},
        {{"m.fc", "--seconds", "nan"}, "--seconds: 'nan' is not a number of seconds\n"},
        {{"m.fc", "--seconds", "1.2.3"}, "--seconds: '1.2.3' is not a number of seconds\n"},
        {{"m.fc", "--seconds", "3600.5"}, "--seconds: '3600.5' is more than 3600 seconds\n"},
        {{"m.fc", "--module", ""}, "--module: empty file name\n"},
        {{"m.fc", "--module="}, "--module: empty file name\n"},
        {{"m.fc", "-o", ""}, "--output: empty file name\n"},
        {{"m.fc", "--samples", ""}, "--samples: empty folder name\n"},
        {{""}, "FILE: empty file name\n"},
        {{"m.fc", "--loop", "2"}, "unknown option '--loop'; did you mean --loops?" + tryHelp},
        {{"m.fc", "--stero"}, "unknown option '--stero'; did you mean --stereo?" + tryHelp},
        {{"m.fc", "--sec", "2"}, "unknown option '--sec'; did you mean --seconds?" + tryHelp},
        {{"m.fc", "--quite"}, "unknown option '--quite'; did you mean --quiet?" + tryHelp},
        {{"m.fc", "--modlue=x"}, "unknown option '--modlue'; did you mean --module?" + tryHelp},
        {{"m.fc", "--frobnicate"}, "unknown option '--frobnicate'" + tryHelp},
        {{"m.fc", "-x"}, "unknown option '-x'" + tryHelp},
        {{"m.fc", "-qx"}, "unknown option '-x' in '-qx'" + tryHelp},
        {{"m.fc", "-o"}, "--output: no value given" + tryHelp},
        {{"m.fc", "-o", "--loops", "2"}, "--output: no value given" + tryHelp},
        {{"m.fc", "--seconds", "2", "--loops", "2"},
         "--seconds and --loops cannot both be given" + tryHelp},
        {{"m.fc", "n.fc"}, "unexpected argument: n.fc" + tryHelp},
        {{"m.fc", "n.fc", "o.fc"}, "unexpected argument: n.fc" + tryHelp},
        {{"m.fc", "-o", "a.wav", "-o", "b.wav"}, "--output given more than once" + tryHelp},
        {{}, "FILE is required" + tryHelp},
    };
    // A new parser for each row keeps values and option counts from one row out of the next.
    for (const auto& c : cases) {
        Fixture f;
        std::string stereo;
        // --stereo is added here because the "--stero" row expects it as a suggestion. The string
        // has to live until the parse is done.
        f.cl.AddOptionalValue("--stereo", &stereo, "100", "PERCENT", "stereo");
        ParseResult r = ParseArgs(f.cl, c.args);
        // Quotes round each argument make empty ones and leading blanks visible in a failure
        // message.
        std::string shown;
        for (const char* a : c.args) shown += std::string(" '") + a + "'";
        EXPECT_EQ(r.code, 2) << shown;
        EXPECT_EQ(r.err, "fctool render: " + c.err) << shown;
    }
}

// Both upper limits, 1000 and 3600, are themselves accepted. Leading zeros do not mean octal, so
// "007" is 7, and a number of seconds may lack digits on one side of the point, as in ".5" and
// "7.". The other option's field must still be -1.
TEST(Cli, NumbersThatAreTaken)
{
    const struct {
        std::vector<const char*> args;
        int loops;
        double seconds;
    } cases[] = {
        {{"m.fc", "--loops", "16"}, 16, -1},   {{"m.fc", "--loops", "007"}, 7, -1},
        {{"m.fc", "--loops=1000"}, 1000, -1},  {{"m.fc", "--seconds", "2"}, -1, 2},
        {{"m.fc", "--seconds", ".5"}, -1, 0.5}, {{"m.fc", "--seconds", "00.25"}, -1, 0.25},
        {{"m.fc", "--seconds=3600"}, -1, 3600}, {{"m.fc", "--seconds", "7."}, -1, 7},
    };
    for (const auto& c : cases) {
        Fixture f;
        ParseResult r = ParseArgs(f.cl, c.args);
        EXPECT_EQ(r.code, -1) << c.args.back() << ": " << r.err;
        EXPECT_EQ(f.loops, c.loops) << c.args.back();
        EXPECT_EQ(f.seconds, c.seconds) << c.args.back();
    }
}

// One missing letter or one swapped pair is close enough: "dsi" gives "dis". "--stero" is one
// letter short of --stereo but two substitutions from --start, and just the closer word is
// offered. "--so" lacks two letters of --solo and gets no offer.
TEST(Cli, SimilarWordsAreOffered)
{
    const std::vector<std::string> commands = {"info", "render", "play", "asm", "dis", "gif"};
    const std::vector<std::string> options = {"--loops", "--seconds", "--solo",  "--stereo",
                                              "--start", "--mute",    "--fade", "-q",
                                              "--quiet", "-o",        "--output"};
    const struct {
        std::string word;
        // A reference, so the lists above have to be named variables that outlive the table.
        const std::vector<std::string>& candidates;
        std::vector<std::string> found;
    } cases[] = {
        {"rendr", commands, {"render"}},
        {"redner", commands, {"render"}},
        {"dsi", commands, {"dis"}},
        {"inof", commands, {"info"}},
        {"plya", commands, {"play"}},
        {"frobnicate", commands, {}},
        {"x", commands, {}},
        {"--loop", options, {"--loops"}},
        {"--stero", options, {"--stereo"}},
        {"--mut", options, {"--mute"}},
        {"--sol", options, {"--solo"}},
        {"-loops", options, {"--loops"}},
        {"--outptu", options, {"--output"}},
        {"--so", options, {}},
        {"-x", options, {}},
        {"--strat", options, {"--start"}},
        {"--sart", options, {"--start"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimilarWords(c.word, c.candidates), c.found) << c.word;
    }
    EXPECT_EQ(DidYouMean("--stero", options), "; did you mean --stereo?");
    EXPECT_EQ(DidYouMean("--xyzzy", options), "");
    // Both words are one substitution away, so both are offered, in the order of the candidate
    // list.
    EXPECT_EQ(DidYouMean("--solt", {"--solo", "--salt"}), "; did you mean --solo or --salt?");
}

// FILE is required and missing in both calls, so help and version must be acted on before that
// check.
TEST(Cli, HelpAndVersionExitZero)
{
    Fixture a;
    EXPECT_EQ(ParseArgs(a.cl, {"--help"}).code, 0);
    Fixture b;
    EXPECT_EQ(ParseArgs(b.cl, {"--version"}).code, 0);
}

TEST(Cli, MissingFileAndUnknownOptionAreOneLineErrors)
{
    // The first element spells out its type because the element type of the braced list is deduced
    // from it; a bare {} would give nothing to deduce from.
    for (std::vector<const char*> args : {std::vector<const char*>{}, {"m.fc", "--bogus"}}) {
        Fixture f;
        ParseResult r = ParseArgs(f.cl, args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.rfind("fctool render: ", 0), 0u) << r.err;
        // The first newline is also the last character, so there is exactly one line. An empty
        // string would pass this comparison too, but the prefix check before it rules that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// Besides the '=' form, a separate argument is taken as the value if it is wholly a number. A bare
// --stereo stores the default "100" and leaves the next word alone, so "50.fc" is still FILE. "--"
// cuts the option off from a number behind it. In "--stereo 50 60 m.fc" the 50 is the value, 60
// becomes FILE and m.fc is one argument too many.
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
        // A number after a space is the value, as after '='; anything else
        // is an argument of its own.
        {{"--stereo", "50", "m.fc"}, -1, "50", "m.fc", ""},
        {{"m.fc", "--stereo", "5.5"}, -1, "5.5", "m.fc", ""},
        {{"--stereo", "50.fc"}, -1, "100", "50.fc", ""},
        {{"--stereo", "--", "50"}, -1, "100", "50", ""},
        {{"--stereo", "50", "60", "m.fc"},
         2,
         "50",
         "60",
         "fctool render: unexpected argument: m.fc (try 'fctool render --help')\n"},
        {{"--stereo", "m.fc", "--stereo=20"},
         2,
         "20",
         "m.fc",
         "fctool render: --stereo given more than once (try 'fctool render --help')\n"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // A text that no row passes as a value, to tell an absent option from a bare one, which
        // stores "100".
        std::string stereo = "unset";
        f.cl.AddOptionalValue("--stereo", &stereo, "100", "PERCENT", "stereo");
        ParseResult r = ParseArgs(f.cl, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.size() << " " << r.err;
        EXPECT_EQ(r.err, c.err);
        // After a refusal the stored values carry no promise, so the value and file columns of
        // those rows are not compared.
        if (c.code == -1) {
            EXPECT_EQ(stereo, c.value);
            EXPECT_EQ(f.file, c.file);
        }
    }
}

// The expected pieces end in a blank so that a value name must stop there: "--seconds SECONDS"
// would not match "--seconds S ". The optional value shows its '=' inside brackets, since it can
// be left out.
TEST(Cli, HelpShowsValueNamesAndOptionalValues)
{
    ToolCommandLine cl("fctool", "render", "Renders.");
    std::string file, out, stereo;
    double seconds = 0;
    cl.App().add_option("FILE", file, "the module")->required();
    cl.App().add_option("-o,--output", out, "the output")->option_text("OUT")->required();
    cl.AddSeconds("--seconds", &seconds, false, 10, "S", "how long");
    cl.AddOptionalValue("--stereo", &stereo, "100", "PERCENT", "two channels");
    const std::string help = cl.App().help();
    for (const char* shown : {"  FILE ", "the module", "  -o,--output OUT ", "  --seconds S ",
                              "  --stereo[=PERCENT] ", "two channels"}) {
        EXPECT_NE(help.find(shown), std::string::npos) << shown << " in\n" << help;
    }
    // TEXT and FLOAT are type names that CLI11 prints by default for strings and doubles. Finding
    // one means that an option lost its own value name.
    for (const char* hidden : {"{100}", "TEXT", "DECIMAL", "FLOAT"}) {
        EXPECT_EQ(help.find(hidden), std::string::npos) << hidden << " in\n" << help;
    }
}

// Fail prints the line and returns 2, so a command can return its result directly. With an empty
// file name the name and its colon are left out, not printed as a gap.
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
    // The empty type name keeps CLI11's default type out of the FILE row.
    cl.App().add_option("FILE", files, "modules")->required()->type_name("");
    std::string out;
    cl.App()
        .add_option("-o,--output", out,
                    "a long description of an option that runs on and on until it no longer fits "
                    "one line beside the option names")
        ->type_name("OUT");
    cl.App().footer("Exit codes: 0 or 2.");
    // ParseArgs discards standard output, so the capture is done here by hand.
    testing::internal::CaptureStdout();
    const char* argv[] = {"info", "--help"};
    EXPECT_EQ(cl.Parse(2, argv), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    // Matching at position 0 pins the order of usage, blank line and description, and that the
    // newline inside the description is kept.
    EXPECT_EQ(help.rfind("Usage: fctool info FILE...\n\nShows modules.\nOne per line.\n", 0), 0u)
        << help;
    EXPECT_NE(help.find("\nArguments:\n  FILE "), std::string::npos) << help;
    EXPECT_NE(help.find("\nOptions:\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  -o,--output OUT "), std::string::npos) << help;
    EXPECT_NE(help.find("\nExit codes: 0 or 2.\n"), std::string::npos) << help;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        // The length leaves out the newline, so 79 counts visible characters.
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace

namespace {

// The limit counts characters, not size: "007" fits into 3 while "1000" does not. Signs, points
// and hex prefixes are refused because each character must be a digit, and an empty text is no
// number.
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
        // A refused text must leave the output as it was, so it starts at a number that no
        // accepted row yields.
        uint64_t value = 12345;
        EXPECT_EQ(ParseWholeNumber(c.text, c.maxDigits, &value), c.accepted)
            << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 12345u) << '"' << c.text << '"';
    }
}

}  // namespace
