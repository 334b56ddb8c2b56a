// The command-line conventions every program of the project shares, on top of
// CLI11: `--opt value` and `--opt=value`, `--` ends the options, a single
// option given twice is an error, numbers are decimal, `--help` and
// `--version` print and exit 0, and every error is one line on stderr,
// "PROGRAM COMMAND: FILE: reason" (or without FILE where none is involved),
// followed by exit code 2.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

// The project version, from the build.
const char* ProjectVersion();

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
};

// A transform for numeric options: accepts only plain decimal numbers
// ("12", "-3", "2.5", "007" meaning 7), and refuses hexadecimal, octal
// prefixes, exponents, "inf" and "nan", which the underlying conversions
// would otherwise take. Leading zeros are dropped so that no conversion reads
// the number as octal.
CLI::Validator DecimalNumber();

// Reports whether the standard error stream is a terminal (for progress bars
// and summary lines).
bool StderrIsTerminal();

// Reports whether the standard output stream is a terminal (binary output
// such as a module or a picture is not written to one).
bool StdoutIsTerminal();
