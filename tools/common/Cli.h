// The command-line conventions every program of the project shares, on top of
// CLI11: `--opt value` and `--opt=value`, `--` ends the options, a single
// option given twice is an error, numbers are decimal, `--help` and
// `--version` print and exit 0, and every error is one line on stderr,
// "PROGRAM COMMAND: FILE: reason" (or without FILE where none is involved),
// followed by exit code 2.
#pragma once

#include <cstddef>
#include <cstdint>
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

    // The help text reads: "usage: USAGE", the description, the arguments,
    // the options, the footer. `usage` replaces the usage line CLI11 makes
    // ("fctool info [OPTIONS] FILE..."); it may span several lines.
    void SetUsage(const std::string& usage);

    // Adds -q/--quiet: no progress bar and no summary line.
    void AddQuiet(bool* quiet);

    // Adds an option whose value is optional and, when given, follows an
    // equals sign: "--stereo" sets *value to `implicitValue`, "--stereo=50"
    // to "50"; "--stereo 50" leaves 50 as an argument of its own. *value is
    // not touched when the option is absent; given twice, it is an error.
    // The help shows it as "--stereo[=PERCENT]" for the value name PERCENT.
    CLI::Option* AddOptionalValue(const std::string& name, std::string* value,
                                  const std::string& implicitValue, const std::string& valueName,
                                  const std::string& description);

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
    std::string prefix_;
    CLI::App app_;
    std::vector<CLI::Option*> optionalValues_;
};

// A transform for numeric options: accepts only plain decimal numbers
// ("12", "-3", "2.5", "007" meaning 7), and refuses hexadecimal, octal
// prefixes, exponents, "inf" and "nan", which the underlying conversions
// would otherwise take. Leading zeros are dropped so that no conversion reads
// the number as octal.
CLI::Validator DecimalNumber();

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
