#include "common/Cli.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>

#ifndef ORNAVEL_VERSION
#error "ORNAVEL_VERSION must be defined by the build"
#endif

const char* ProjectVersion() { return ORNAVEL_VERSION; }

const char* const LicenceLine =
    "Copyright (c) 2026 The Ornavel developers; released under the MIT licence.";

namespace {

std::string JoinPrefix(const std::string& program, const std::string& command)
{
    return command.empty() ? program : program + " " + command;
}

// The help layout of every program: the usage first, then the description,
// the arguments and the options, each option with the name of its value.
class ToolFormatter : public CLI::Formatter {
public:
    std::string usage;

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override
    {
        std::string out = usage.empty() ? make_usage(app, name) : "usage: " + usage + "\n";
        std::string description = app->get_description();
        if (!description.empty()) {
            if (description.back() != '\n') description += '\n';
            out += "\n" + description;
        }
        out += make_positionals(app);
        out += make_groups(app, mode);
        std::string footer = app->get_footer();
        if (!footer.empty()) {
            if (footer.back() != '\n') footer += '\n';
            out += "\n" + footer;
        }
        return out;
    }

    // Descriptions are wrapped to fit 79 columns beside the option column;
    // CLI11 indents each line after a newline.
    std::string make_option_desc(const CLI::Option* opt) const override
    {
        const size_t width = 79 - get_column_width();
        std::string out, line, word;
        const std::string text = opt->get_description() + " ";
        for (char c : text) {
            if (c != ' ' && c != '\n') {
                word += c;
                continue;
            }
            if (!word.empty()) {
                if (!line.empty() && line.size() + 1 + word.size() > width) {
                    out += line + "\n";
                    line.clear();
                }
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            }
            if (c == '\n') {
                out += line + "\n";
                line.clear();
            }
        }
        return out + line;
    }

    // The value's name: the option text when one is set (an optional value
    // shows as "--stereo[=PERCENT]"), else the type name; none for a flag or
    // an argument.
    std::string make_option_opts(const CLI::Option* opt) const override
    {
        if (opt->get_positional()) return std::string();
        const std::string& text = opt->get_option_text();
        if (!text.empty()) return text.compare(0, 2, "[=") == 0 ? text : " " + text;
        if (opt->get_type_size() == 0 || opt->get_type_name().empty()) return std::string();
        return " " + opt->get_type_name();
    }

    // A flag's value when given alone ("--stereo{100}") is for the parser.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override
    {
        std::string name = CLI::Formatter::make_option_name(opt, positional);
        for (size_t open; (open = name.find('{')) != std::string::npos;) {
            const size_t close = name.find('}', open);
            if (close == std::string::npos) break;
            name.erase(open, close + 1 - open);
        }
        return name;
    }
};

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
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::string lead = "not expected: ";
        size_t at = text.find(lead);
        if (at != std::string::npos) return "unexpected argument: " + text.substr(at + lead.size());
    }
    return text;
}

}  // namespace

ToolCommandLine::ToolCommandLine(std::string program, std::string command, std::string description)
    : prefix_(JoinPrefix(program, command)), app_(std::move(description), prefix_)
{
    auto formatter = std::make_shared<ToolFormatter>();
    formatter->label("Usage", "usage");
    formatter->label("OPTIONS", "OPTIONS");
    formatter->label("Positionals", "arguments");
    formatter->column_width(26);
    app_.formatter(formatter);
    app_.option_defaults()->group("options");
    app_.set_version_flag("--version",
                          std::string(prefix_ + " " + ProjectVersion() + "\n" + LicenceLine),
                          "print the version and the licence and exit");
    app_.set_help_flag("-h,--help", "print this help and exit");
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app_.allow_windows_style_options(false);
}

void ToolCommandLine::SetUsage(const std::string& usage)
{
    static_cast<ToolFormatter*>(app_.get_formatter().get())->usage = usage;
}

void ToolCommandLine::AddQuiet(bool* quiet)
{
    app_.add_flag("-q,--quiet", *quiet, "no progress bar and no summary line");
}

CLI::Option* ToolCommandLine::AddOptionalValue(const std::string& name, std::string* value,
                                               const std::string& implicitValue,
                                               const std::string& valueName,
                                               const std::string& description)
{
    // A flag with a default value in braces takes a value only after '='.
    CLI::Option* option = app_.add_flag(name + "{" + implicitValue + "}", *value, description);
    option->option_text("[=" + valueName + "]");
    optionalValues_.push_back(option);
    return option;
}

int ToolCommandLine::Parse(int argc, const char* const* argv)
{
    try {
        app_.parse(argc, argv);
        // Flags are counted rather than refused when repeated.
        for (const CLI::Option* option : optionalValues_) {
            if (option->count() > 1) {
                std::fprintf(stderr, "%s: %s given more than once (try '%s --help')\n",
                             prefix_.c_str(), option->get_name().c_str(), prefix_.c_str());
                return 2;
            }
        }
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

bool ParseWholeNumber(const std::string& text, size_t maxDigits, uint64_t* value)
{
    if (text.empty() || text.size() > maxDigits) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = v;
    return true;
}

bool StderrIsTerminal() { return isatty(2) == 1; }

bool StdoutIsTerminal() { return isatty(1) == 1; }
