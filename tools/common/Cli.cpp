/*
 * Wraps a CLI11 parser so that programs share one help layout, one style of error line and one set
 * of exit codes. Parse first walks the raw words in CheckOptionWords, which finds unknown options
 * and missing values and may join two words, then lets CLI11 parse the result, and last runs
 * CheckValues. Number options are taken as text and converted only by the checks stored in
 * checks_, so their targets are filled in at the end of Parse. Options and checks must therefore
 * be added before Parse, and targets read only after it has returned -1.
 */
#include "common/Cli.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#ifndef ORNAVEL_VERSION
#error "ORNAVEL_VERSION must be defined by the build"
#endif

const char* ProjectVersion() { return ORNAVEL_VERSION; }

// A const pointer at namespace scope is private to its file by default; the extern declaration in
// Cli.h is what lets other files link to it.
const char* const LicenceLine =
    "Copyright (c) 2026 The Ornavel developers; released under the MIT licence.";

namespace {

// An empty command adds no space, so error lines start with "fctool render:" or plain
// "ornavel-capture:".
std::string JoinPrefix(const std::string& program, const std::string& command)
{
    return command.empty() ? program : program + " " + command;
}

// The help layout of every program: the usage first, then the description,
// the arguments and the options, each option with the name of its value.
class ToolFormatter : public CLI::Formatter {
public:
    // Filled by SetUsage and read when the help is printed; while it is empty, CLI11's own usage
    // line is shown.
    std::string usage;

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override
    {
        std::string out = usage.empty() ? make_usage(app, name) : "Usage: " + usage + "\n";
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
        // With the option column at 26 this leaves 53 characters: a line of 50 still takes a word
        // of 2 (50 + 1 + 2 = 53), but a word of 3 starts a new line. A word longer than the width
        // is not split and stands on a line of its own.
        const size_t width = 79 - get_column_width();
        std::string out, line, word;
        // The added space ends the last word, which the loop moves into the line only when it
        // meets a space or a newline.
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
        // Repeats because an option with several names can carry a braced value after each; an
        // opening brace without a partner is left as it is.
        for (size_t open; (open = name.find('{')) != std::string::npos;) {
            const size_t close = name.find('}', open);
            if (close == std::string::npos) break;
            name.erase(open, close + 1 - open);
        }
        return name;
    }
};

// What CLI11 still finds wrong once the option words have been checked, in
// the words a user reads: "--output given more than once", "--solo and
// --mute cannot both be given", "unexpected argument: n.fc".
std::string Rephrase(const CLI::ParseError& e, const CLI::App& app)
{
    // The cases below match pieces of CLI11's own message texts, so a CLI11 release with other
    // wording would miss them. Whatever is not recognised falls through to the end and is shown in
    // CLI11's words.
    std::string text = e.what();
    if (e.get_name() == "ArgumentMismatch") {
        const std::string atMostOne = ": At Most 1 required but received ";
        size_t at = text.find(atMostOne);
        if (at != std::string::npos) return text.substr(0, at) + " given more than once";
        const size_t colon = text.find(':');
        if (text.find(" missing") != std::string::npos && colon != std::string::npos)
            return text.substr(0, colon) + ": no value given";
    }
    if (e.get_name() == "ExcludesError") {
        const std::string excludes = " excludes ";
        size_t at = text.find(excludes);
        if (at != std::string::npos)
            return text.substr(0, at) + " and " + text.substr(at + excludes.size()) +
                   " cannot both be given";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::vector<std::string> extras = app.remaining(false);
        if (!extras.empty()) return "unexpected argument: " + extras.front();
    }
    return text;
}

// The name of an option's value as its help shows it: "OUT", "PERCENT",
// "FILE" (an argument's own name).
std::string ValueName(const CLI::Option* option)
{
    // For an optional value the option text is "[=PERCENT]", which becomes "PERCENT" once the
    // brackets, the equals sign and spaces are gone. The type name stands in when there is no
    // option text, and the option's own name when there is neither.
    std::string text = option->get_option_text();
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == '[' || c == ']' || c == '=' || c == ' '; }),
               text.end());
    if (text.empty()) text = option->get_type_name();
    if (text.empty() || option->get_positional()) text = option->get_name();
    return text;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// "--module: empty file name", "--samples: empty folder name", "--loops:
// empty value": an option given an empty text, by the name of its value.
std::string EmptyValue(const CLI::Option* option)
{
    const std::string value = ValueName(option);
    // The kind is read from words inside the value's name, so a new file option needs one of these
    // in its name to be reported as a file. "DIR" is tested first, so that a name such as "OUTDIR"
    // counts as a folder.
    const char* what = Contains(value, "DIR") ? "folder name"
                       : Contains(value, "FILE") || Contains(value, "OUT") ||
                               Contains(value, "SRC") || Contains(value, "LOGO")
                           ? "file name"
                           : "value";
    return option->get_name() + ": empty " + what;
}

// The letters-and-digits distance of two words (optimal string alignment:
// a letter added, left out, changed, or two neighbours swapped, each 1).
size_t EditDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j of b, so row 0 and
    // column 0 are pure insertions or deletions. For "lopos" and "loops", the swap test at i = 4,
    // j = 4 takes d[2][2] + 1 = 1, and the equal last letter keeps the result at 1.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::string WithoutDashes(const std::string& word)
{
    size_t at = 0;
    while (at < word.size() && word[at] == '-') ++at;
    return word.substr(at);
}

// "--stereo" for "--stereo=50"; the word itself when it has no '='.
std::string OptionName(const std::string& word)
{
    const size_t equals = word.find('=');
    return equals == std::string::npos ? word : word.substr(0, equals);
}

// Whether a word would be read as an option rather than a value: "--x",
// "-x" with a letter (a negative number such as "-3" is a value).
bool LooksLikeOption(const std::string& word)
{
    // A lone "-" is too short to be an option and so counts as a value.
    if (word.size() < 2 || word[0] != '-') return false;
    if (word[1] == '-') return true;
    const char c = word[1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A word that "--stereo" takes as its value: a number such as "50" or "5.5".
bool LooksLikeNumber(const std::string& word)
{
    if (word.empty() || word[0] < '0' || word[0] > '9') return false;
    // This only decides whether the word belongs to the option before it; several points pass
    // here, and ".5" does not, because the first character must be a digit.
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string NumberText(double value)
{
    char text[32];
    // %g drops trailing zeros, so a limit of 3600 reads "3600" and 0.5 reads "0.5"; it keeps six
    // significant digits, so 1000000 would read "1e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// prefix_ is declared before app_ in the class and so is initialised first, which app_ needs
// because it takes prefix_ as its name.
ToolCommandLine::ToolCommandLine(std::string program, std::string command, std::string description)
    : prefix_(JoinPrefix(program, command)), app_(std::move(description), prefix_)
{
    auto formatter = std::make_shared<ToolFormatter>();
    formatter->label("Usage", "Usage");
    formatter->label("OPTIONS", "OPTIONS");
    formatter->label("Positionals", "Arguments");
    formatter->column_width(26);
    app_.formatter(formatter);
    // CLI11 copies these defaults into an option when it is created. The group must be set before
    // the version and help flags to cover them, and the repeat policy further down reaches only
    // options added after it.
    app_.option_defaults()->group("Options");
    app_.set_version_flag("--version",
                          std::string(prefix_ + " " + ProjectVersion() + "\n" + LicenceLine),
                          "print the version and the licence and exit");
    app_.set_help_flag("-h,--help", "print this help and exit");
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    // Keeps a word that starts with a slash, such as an absolute path, from being read as an
    // option.
    app_.allow_windows_style_options(false);
}

void ToolCommandLine::SetUsage(const std::string& usage)
{
    // The cast holds only while app_ has the ToolFormatter that the constructor installed, so code
    // that uses App() must not replace the formatter.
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
    // Membership in this list drives three things: CheckOptionWords joins a following number to
    // the option, it does not demand a value, and Parse refuses the option when it is given twice.
    optionalValues_.push_back(option);
    return option;
}

CLI::Option* ToolCommandLine::AddWholeNumber(const std::string& names, int* value, int min,
                                             int max, const std::string& valueName,
                                             const std::string& description)
{
    // CLI11 writes into this string during the parse, long after this method has returned. The
    // check's copy of the shared pointer keeps it alive for as long as the ToolCommandLine exists.
    auto text = std::make_shared<std::string>();
    CLI::Option* option = app_.add_option(names, *text, description)->option_text(valueName);
    AddCheck([option, text, value, min, max]() -> std::string {
        if (option->count() == 0) return std::string();
        uint64_t number = 0;
        // Nine digits give at most 999999999, which fits an int. A negative max turns into a huge
        // unsigned number, so the second comparison then never refuses anything. min has to be 0
        // or more, since it is converted the same way.
        if (!ParseWholeNumber(*text, 9, &number) || number < uint64_t(min) ||
            number > uint64_t(max)) {
            return option->get_name() + ": '" + *text + "' is not a whole number from " +
                   std::to_string(min) + " to " + std::to_string(max);
        }
        *value = int(number);
        return std::string();
    });
    return option;
}

CLI::Option* ToolCommandLine::AddSeconds(const std::string& names, double* value, bool zeroAllowed,
                                         double max, const std::string& valueName,
                                         const std::string& description)
{
    auto text = std::make_shared<std::string>();
    CLI::Option* option = app_.add_option(names, *text, description)->option_text(valueName);
    AddCheck([option, text, value, zeroAllowed, max]() -> std::string {
        if (option->count() == 0) return std::string();
        const std::string name = option->get_name();
        double seconds = 0;
        if (!ParseDecimalSeconds(*text, &seconds)) {
            // A negative number gets the message about the range rather than the one about its
            // form: "-5" is parsed again as "5" and refused as too small. "-0" is not above 0
            // after that and is reported as no number.
            double negative = 0;
            if (text->size() > 1 && (*text)[0] == '-' &&
                ParseDecimalSeconds(text->substr(1), &negative) && negative > 0)
                return name + (zeroAllowed ? ": must be 0 or more" : ": must be more than 0");
            return name + ": '" + *text + "' is not a number of seconds";
        }
        if (seconds == 0 && !zeroAllowed) return name + ": must be more than 0";
        if (seconds > max) return name + ": '" + *text + "' is more than " + NumberText(max) +
                                  " seconds";
        *value = seconds;
        return std::string();
    });
    return option;
}

void ToolCommandLine::AddCheck(std::function<std::string()> check)
{
    // CheckValues runs these in order and stops at the first reason, so a check can use the
    // targets that checks added before it have filled.
    checks_.push_back(std::move(check));
}

std::string ToolCommandLine::CheckOptionWords(std::vector<std::string>* args, bool* hint) const
{
    *hint = true;
    // Each name is stored with its dashes, because DidYouMean prints the candidates just as they
    // stand here.
    std::vector<std::string> known;
    for (const CLI::Option* option : app_.get_options()) {
        for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
        for (const std::string& name : option->get_snames()) known.push_back("-" + name);
    }
    auto isOptionalValue = [this](const CLI::Option* option) {
        return std::find(optionalValues_.begin(), optionalValues_.end(), option) !=
               optionalValues_.end();
    };
    // Options with an optional value are left out, since for them a missing value is no error.
    auto takesValue = [&](const CLI::Option* option) {
        return option->get_items_expected_max() > 0 && !isOptionalValue(option);
    };
    std::vector<std::string>& a = *args;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& word = a[i];
        // Everything after "--" is an argument, even if it starts with a dash.
        if (word == "--") break;
        if (!LooksLikeOption(word)) continue;
        const bool isLong = word[1] == '-';
        // "--loops=3" is looked up as "--loops" and "-oout.wav" as "-o".
        const std::string name = isLong ? OptionName(word) : word.substr(0, 2);
        const CLI::Option* option = app_.get_option_no_throw(name);
        if (option == nullptr) {
            const std::string shown = isLong ? name : word;
            return "unknown option '" + shown + "'" + DidYouMean(shown, known);
        }
        if (isLong && isOptionalValue(option) && word.find('=') == std::string::npos &&
            i + 1 < a.size() && LooksLikeNumber(a[i + 1])) {
            // "--stereo", "50" becomes the single word "--stereo=50", the one form in which CLI11
            // takes the value. The number must then be erased, or it would be parsed again as an
            // argument.
            a[i] += "=" + a[i + 1];
            a.erase(a.begin() + long(i) + 1);
            continue;
        }
        // One character more than the name means that the word ends right after '=', as in
        // "--output=". The message says all there is to know, so the pointer to --help is switched
        // off.
        if (isLong && (takesValue(option) || isOptionalValue(option)) &&
            word.size() == name.size() + 1) {
            *hint = false;
            return EmptyValue(option);
        }
        // A value after '=' or glued to a short name ("-oout.wav") is in
        // the word; else it is the next word.
        bool valueInWord = isLong ? word.find('=') != std::string::npos : word.size() > 2;
        if (!isLong && word.size() > 2 && !takesValue(option)) {
            // Short flags together ("-qv"): each must be one; a value
            // option among them takes the rest of the word.
            valueInWord = false;
            for (size_t at = 2; at < word.size(); ++at) {
                const std::string next = std::string("-") + word[at];
                const CLI::Option* flag = app_.get_option_no_throw(next);
                if (flag == nullptr)
                    return "unknown option '" + next + "' in '" + word + "'" +
                           DidYouMean(next, known);
                if (takesValue(flag)) {
                    // In "-qoout.wav" the letters after 'o' are its value; in "-qo" nothing is
                    // left, so the next word has to supply it.
                    valueInWord = at + 1 < word.size();
                    option = flag;
                    break;
                }
                // After a run of plain flags, option is the last of them, so the test below asks
                // for no value.
                option = flag;
            }
        }
        if (!takesValue(option) || valueInWord) continue;
        // A following word that looks like an option is not taken as the value, so "--output
        // --quiet" is reported here rather than writing to a file named "--quiet". A negative
        // number such as "-3" passes and is left to the option's own check.
        if (i + 1 >= a.size() || a[i + 1] == "--" || LooksLikeOption(a[i + 1]))
            return option->get_name() + ": no value given";
        // Steps over the value, which has now been accounted for.
        ++i;
    }
    return std::string();
}

std::string ToolCommandLine::CheckValues() const
{
    // Empty texts are looked for in all options before any check runs, so an empty value gets its
    // own message instead of a number check's complaint about ''.
    for (const CLI::Option* option : app_.get_options()) {
        if (option->count() == 0) continue;
        for (const std::string& result : option->results()) {
            if (!result.empty()) continue;
            return EmptyValue(option);
        }
    }
    for (const auto& check : checks_) {
        std::string why = check();
        if (!why.empty()) return why;
    }
    return std::string();
}

int ToolCommandLine::Parse(int argc, const char* const* argv)
{
    // With argc 0 there is no program name to skip, and both ends fall on argv, which gives an
    // empty list.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    bool helpAsked = false;
    for (const std::string& word : args) {
        if (word == "--") break;
        // A request for help or the version outweighs a wrong word: the error found below is then
        // not reported and CLI11 gets the words, so that it can answer the request.
        if (word == "-h" || word == "--help" || word == "--version") helpAsked = true;
    }
    bool hint = true;
    const std::string wrongWord = CheckOptionWords(&args, &hint);
    if (!wrongWord.empty() && !helpAsked) {
        if (!hint) return Fail("", wrongWord);
        std::fprintf(stderr, "%s: %s (try '%s --help')\n", prefix_.c_str(), wrongWord.c_str(),
                     prefix_.c_str());
        return 2;
    }
    try {
        std::reverse(args.begin(), args.end());  // CLI11 takes them last first
        app_.parse(args);
        // Flags are counted rather than refused when repeated.
        for (const CLI::Option* option : optionalValues_) {
            if (option->count() > 1) {
                std::fprintf(stderr, "%s: %s given more than once (try '%s --help')\n",
                             prefix_.c_str(), option->get_name().c_str(), prefix_.c_str());
                return 2;
            }
        }
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports help and version requests as exceptions derived from ParseError, so these
        // two handlers must stay ahead of the general one, or a request would end as an error with
        // code 2.
        std::fputs(app_.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (try '%s --help')\n", prefix_.c_str(),
                     Rephrase(e, app_).c_str(), prefix_.c_str());
        return 2;
    }
    // Reached only when CLI11 accepted the words, so the checks see complete results.
    const std::string why = CheckValues();
    if (!why.empty()) return Fail("", why);
    return -1;
}

// Returns 2 in both cases, so that a command can report and leave in one statement: return
// Fail(file, reason).
int ToolCommandLine::Fail(const std::string& file, const std::string& reason) const
{
    if (file.empty()) {
        std::fprintf(stderr, "%s: %s\n", prefix_.c_str(), reason.c_str());
    } else {
        std::fprintf(stderr, "%s: %s: %s\n", prefix_.c_str(), file.c_str(), reason.c_str());
    }
    return 2;
}

bool ParseDecimalSeconds(const std::string& text, double* value)
{
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    // The characters are checked first because strtod alone would also take "1e3", "inf", "0x10"
    // or leading spaces. ".5" passes; "." has no digit and does not.
    if (digits == 0 || points > 1) return false;
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

std::vector<std::string> SimilarWords(const std::string& word,
                                      const std::vector<std::string>& candidates)
{
    const std::string bare = WithoutDashes(word);
    // Words of one or two letters allow no difference, three to five letters allow one, and longer
    // words two. Dashes are not counted, so "-stereo" is at distance 0 from "--stereo".
    const size_t limit = bare.size() <= 2 ? 0 : bare.size() <= 5 ? 1 : 2;
    size_t best = limit + 1;
    std::vector<std::string> found;
    for (const std::string& candidate : candidates) {
        const std::string other = WithoutDashes(candidate);
        if (other.empty()) continue;
        // For "--vol" and "--volume" the distance is 3, above the limit of 1 for three letters;
        // the rule for beginnings lowers it to 1, so the name is still suggested.
        size_t distance = EditDistance(bare, other);
        // The beginning of a longer name counts as a letter away.
        if (bare.size() >= 3 && other.compare(0, bare.size(), bare) == 0 && distance > 1)
            distance = 1;
        if (distance > limit || distance > best) continue;
        // A closer candidate discards those found so far, while equally close ones are kept in the
        // order of the candidate list.
        if (distance < best) found.clear();
        best = distance;
        if (std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    }
    return found;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates)
{
    const std::vector<std::string> found = SimilarWords(word, candidates);
    if (found.empty()) return std::string();
    std::string text = "; did you mean ";
    for (size_t i = 0; i < found.size(); ++i) {
        // Three names read "a, b or c": the second follows a comma, and the last follows "or".
        if (i > 0) text += i + 1 == found.size() ? " or " : ", ";
        text += found[i];
    }
    return text + "?";
}

bool ParseWholeNumber(const std::string& text, size_t maxDigits, uint64_t* value)
{
    // maxDigits must not exceed 19: any 19-digit number fits in 64 bits, but one of 20 digits can
    // wrap around unnoticed. Leading zeros count towards the limit.
    if (text.empty() || text.size() > maxDigits) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = v;
    return true;
}

// isatty returns 0 on failure as well, so a closed stream counts as no terminal.
bool StderrIsTerminal() { return isatty(2) == 1; }

bool StdoutIsTerminal() { return isatty(1) == 1; }
