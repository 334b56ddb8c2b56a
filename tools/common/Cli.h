// The command-line conventions every program of the project shares, on top of
// CLI11: `--opt value` and `--opt=value`, `--` ends the options, a single
// option given twice is an error, numbers are decimal, `--help` and
// `--version` print and exit 0, and every error is one line on stderr in
// words, "PROGRAM COMMAND: FILE: reason" (or without FILE where none is
// involved), followed by exit code 2: an unknown option gets "did you mean
// ...?", a number out of range says which numbers are taken, an empty value
// is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

// The project version, from the build.
const char* ProjectVersion();

// The second line of every --version: who holds the copyright and the licence.
extern const char* const LicenceLine;

class ToolCommandLine {
public:
    // `command` may be empty for a program without subcommands.
    ToolCommandLine(std::string program, std::string command, std::string description);

    CLI::App& App() { return app_; }

    // The help text reads: "Usage: USAGE", the description, "Arguments:",
    // "Options:" (the headings help2man looks for), the footer. `usage` replaces the usage line CLI11 makes
    // ("fctool info [OPTIONS] FILE..."); it may span several lines.
    void SetUsage(const std::string& usage);

    // Adds -q/--quiet: no progress bar and no summary line.
    void AddQuiet(bool* quiet);

    // Adds an option whose value is optional: "--stereo" sets *value to
    // `implicitValue`, "--stereo=50" to "50", and so does "--stereo 50" when
    // the next word is a number (begins with a digit and holds only digits
    // and points); any other next word is an argument of its own. *value is
    // not touched when the option is absent; given twice, it is an error.
    // The help shows it as "--stereo[=PERCENT]" for the value name PERCENT.
    CLI::Option* AddOptionalValue(const std::string& name, std::string* value,
                                  const std::string& implicitValue, const std::string& valueName,
                                  const std::string& description);

    // Adds an option that takes a whole number from `min` to `max` (max < 0:
    // no upper bound): digits only, leading zeros allowed. Anything else is
    // refused after parsing as "--loops: '2.5' is not a whole number from 1
    // to 1000". *value is not touched when the option is absent.
    CLI::Option* AddWholeNumber(const std::string& names, int* value, int min, int max,
                                const std::string& valueName, const std::string& description);

    // Adds an option that takes a number of seconds, "N", "N.D" or ".D"
    // (decimal digits only), at most `max`: "--seconds: '1e3' is not a
    // number of seconds", "--seconds: must be more than 0" (unless
    // `zeroAllowed`), "--seconds: '4000' is more than 3600".
    CLI::Option* AddSeconds(const std::string& names, double* value, bool zeroAllowed, double max,
                            const std::string& valueName, const std::string& description);

    // A check run after a parse that found nothing wrong, in the order the
    // checks were added: it returns an empty text, or the reason the
    // arguments are refused (the line after "PROGRAM COMMAND: ").
    void AddCheck(std::function<std::string()> check);

    // Parses the arguments after the program (and command) name: argv[0] is
    // skipped. Returns -1 when the command should go on; otherwise the exit
    // code to return at once: 0 after --help or --version (printed on
    // stdout), 2 after a usage error (one line printed on stderr).
    int Parse(int argc, const char* const* argv);

    // "fctool render" or "ornavel-capture": what every error line starts with.
    const std::string& Prefix() const { return prefix_; }

    // Prints "PREFIX: FILE: reason" (or "PREFIX: reason" when file is empty)
    // as one line on stderr and returns 2, the exit code for bad input.
    int Fail(const std::string& file, const std::string& reason) const;

private:
    // What is wrong with the option words of `args` (unknown options,
    // missing or empty values), or an empty text; merges "--stereo 50" into
    // "--stereo=50" on the way. *hint: whether the message is one that
    // "(try '... --help')" helps with.
    std::string CheckOptionWords(std::vector<std::string>* args, bool* hint) const;
    std::string CheckValues() const;

    std::string prefix_;
    CLI::App app_;
    std::vector<CLI::Option*> optionalValues_;
    std::vector<std::function<std::string()>> checks_;
};

// The candidates closest to `word` in spelling, for "did you mean ...?":
// those a letter or two away (one letter for short words), or that `word`
// begins with enough of; the closest first. Empty when none is close.
std::vector<std::string> SimilarWords(const std::string& word,
                                      const std::vector<std::string>& candidates);

// "; did you mean --loops?" or "; did you mean --solo or --stereo?" for the
// words that SimilarWords finds, or an empty text.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// Reads `text` as a number of seconds: "N", "N.D" or ".D" in decimal digits
// (no sign, no exponent). False for anything else; *value is then untouched.
bool ParseDecimalSeconds(const std::string& text, double* value);

// Reads `text` as a whole number of at most `maxDigits` decimal digits (leading
// zeros allowed, nothing else). False for an empty text, any other character
// or too many digits; *value is then untouched.
bool ParseWholeNumber(const std::string& text, size_t maxDigits, uint64_t* value);

// Reports whether the standard error stream is a terminal (for progress bars
// and summary lines).
bool StderrIsTerminal();

// Reports whether the standard output stream is a terminal (binary output
// such as a module or a picture is not written to one).
bool StdoutIsTerminal();
