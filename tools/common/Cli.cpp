#include "common/Cli.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#ifndef ORNAVEL_VERSION
#error "ORNAVEL_VERSION must be defined by the build"
#endif

const char* ProjectVersion() { return ORNAVEL_VERSION; }

namespace {

std::string JoinPrefix(const std::string& program, const std::string& command)
{
    return command.empty() ? program : program + " " + command;
}

// CLI11 reports a single option given twice as "--output: At Most 1 required
// but received 2"; say it the way a user reads it.
std::string Rephrase(const CLI::ParseError& e)
{
    std::string text = e.what();
    if (e.get_name() == "ArgumentMismatch") {
        const std::string atMostOne = ": At Most 1 required but received ";
        size_t at = text.find(atMostOne);
        if (at != std::string::npos) return text.substr(0, at) + " given more than once";
    }
    return text;
}

}  // namespace

ToolCommandLine::ToolCommandLine(std::string program, std::string command, std::string description)
    : prefix_(JoinPrefix(program, command)), app_(std::move(description), prefix_)
{
    app_.set_version_flag("--version", std::string(prefix_ + " " + ProjectVersion()),
                          "Print the version and exit");
    app_.set_help_flag("-h,--help", "Print this help and exit");
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app_.allow_windows_style_options(false);
}

void ToolCommandLine::AddQuiet(bool* quiet)
{
    app_.add_flag("-q,--quiet", *quiet, "No progress bar and no summary line");
}

int ToolCommandLine::Parse(int argc, const char* const* argv)
{
    try {
        app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app_.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (try '%s --help')\n", prefix_.c_str(), Rephrase(e).c_str(),
                     prefix_.c_str());
        return 2;
    }
    return -1;
}

int ToolCommandLine::Fail(const std::string& file, const std::string& reason) const
{
    if (file.empty()) {
        std::fprintf(stderr, "%s: %s\n", prefix_.c_str(), reason.c_str());
    } else {
        std::fprintf(stderr, "%s: %s: %s\n", prefix_.c_str(), file.c_str(), reason.c_str());
    }
    return 2;
}

CLI::Validator DecimalNumber()
{
    return CLI::Validator(
        [](std::string& value) -> std::string {
            size_t i = 0;
            std::string sign;
            if (i < value.size() && (value[i] == '+' || value[i] == '-')) sign = value[i++];
            size_t digitsStart = i;
            while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
            size_t intDigits = i - digitsStart;
            size_t fracDigits = 0;
            if (i < value.size() && value[i] == '.') {
                ++i;
                size_t fracStart = i;
                while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
                fracDigits = i - fracStart;
            }
            if (i != value.size() || intDigits + fracDigits == 0) {
                return "'" + value + "' is not a decimal number";
            }
            std::string digits = value.substr(digitsStart);
            size_t firstNonZero = 0;
            while (firstNonZero + 1 < digits.size() && digits[firstNonZero] == '0' &&
                   digits[firstNonZero + 1] != '.') {
                ++firstNonZero;
            }
            value = sign + digits.substr(firstNonZero);
            return std::string();
        },
        "DECIMAL", "decimal number");
}

bool StderrIsTerminal() { return isatty(2) == 1; }
