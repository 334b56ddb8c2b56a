// Assembler of the module text form: one pass over the lines collects the
// song into blocks of bytes with named references left open, a second step
// resolves the names, and the last lays the blocks out into the module image.
// The pieces: AsmLexer (tokens), AsmStatements (sections), AsmLink (names,
// sounds, warnings), AsmLayout (the image); here the run over the lines.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "common/ByteOrder.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "fcasm/AsmState.h"
#include "fcasm/FcAsm.h"
#include "fcasm/FcGen.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fcasm/SampleWav.h"
#include "player/ModuleFormat.h"

namespace fcasm_internal {

// The language is ASCII outside strings: the first word that is not gets
// one error, and each later statement that uses it is passed over quietly.
void Assembler::CheckAscii(const std::vector<Token>& t)
{
    for (const Token& k : t) {
        if (k.quoted) continue;
        bool ascii = true;
        for (char c : k.text)
            if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        if (ascii) continue;
        if (std::find(nonAscii_.begin(), nonAscii_.end(), k.text) != nonAscii_.end())
            throw ReportedBefore();
        nonAscii_.push_back(k.text);
        Fail(k.loc, ShownWord(k.text) +
                        " is not ASCII: names and keywords are ASCII letters, digits, '_' and "
                        "'.' (other characters only in \"strings\" and comments); the lines "
                        "that use it again get no further error");
    }
}

void Assembler::Warn(const Loc& loc, const std::string& message)
{
    diagnostics_.warnings.push_back(fileName_ + ":" + std::to_string(loc.line) + ":" +
                                    std::to_string(loc.col) + ": warning: " + message);
}

// Keeps up to maxErrors errors. The next one is not recorded: it sets moreErrors and ends the run
// with an exception that Run catches. With a limit of 1, the first error is kept and a second one
// stops the run.
void Assembler::Report(const AsmError& e)
{
    if (errors_.size() >= options_.maxErrors) {
        diagnostics_.moreErrors = true;
        throw TooManyErrors();
    }
    errors_.push_back(e);
}

bool Assembler::Run(const std::string& source, std::vector<uint8_t>* module)
{
    try {
        // A UTF-8 byte-order mark, as some editors write, is no statement.
        const size_t bom = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        if (source.size() > kMaxSourceSize) {
            Report({1, 1, "the source is larger than 16 MiB"});
            return false;
        }
        size_t start = bom;
        int lineNo = 0;
        for (;;) {
            size_t end = source.find('\n', start);
            if (end == std::string::npos) end = source.size();
            ++lineNo;
            if (end - start > kMaxLineLength) {
                Report(
                    {lineNo, int(kMaxLineLength) + 1, "the line is longer than 65536 characters"});
            } else {
                std::vector<Token> tokens;
                const int rowsBefore = rows_;
                Loc hash;
                try {
                    tokens = Tokenize(source.substr(start, end - start), lineNo, &hash);
                    CheckAscii(tokens);
                    if (!tokens.empty()) Statement(tokens);
                } catch (const AsmError& e) {
                    Report(e);
                    RecoverFrom(tokens, rowsBefore);
                } catch (const ReportedBefore&) {
                    RecoverFrom(tokens, rowsBefore);
                }
                // What stands before it is read as ever.
                if (hash.line > 0)
                    Report({hash.line, hash.col, "comments begin with ';', not '#'"});
            }
            if (end >= source.size()) break;
            start = end + 1;
        }
        if (!haveVersion_) Report({1, 1, "the source has no 'version 1.3' or 'version 1.4'"});
        EndSection();
        ResolveAll();
        CheckPatternNumbers();
        CheckRawNames();
        if (!errors_.empty()) return false;
        try {
            Build(module);
        } catch (const AsmError& e) {
            Report(e);
            return false;
        }
    } catch (const TooManyErrors&) {
        return false;
    }
    AddWarnings(*module);
    if (options_.keepNames && haveRawNames_) {
        module->insert(module->end(), rawNames_.begin(), rawNames_.end());
    } else if (options_.keepNames) {
        const std::vector<uint8_t> names = EncodeModuleNames(Names());
        if (names.size() > MaxNamesBlockSize) {
            diagnostics_.warnings.push_back(
                fileName_ + ":1:1: warning: the names take " + std::to_string(names.size()) +
                " bytes, more than the " + std::to_string(size_t(MaxNamesBlockSize)) +
                " a module file keeps; they are left out");
        } else {
            module->insert(module->end(), names.begin(), names.end());
        }
    }
    return true;
}

// After an error in a statement: a section whose first line was at fault is
// passed over; a pattern row at fault still counts as a row, so that the
// pattern's length is not reported as well.
void Assembler::RecoverFrom(const std::vector<Token>& t, int rowsBefore)
{
    if (sectionFromMistake_) {
        // A misspelled section keyword: the section it meant is being read.
        sectionFromMistake_ = false;
        return;
    }
    if (!t.empty() && !t[0].quoted && IsSectionKeyword(t[0].text)) {
        section_ = Section::Skip;
        current_ = nullptr;
        currentSound_ = nullptr;
        return;
    }
    if (section_ == Section::Pattern) {
        if (rowsOverrun_) rows_ = PatternRows;
        rowsOverrun_ = false;
        if (rows_ == rowsBefore && rows_ < PatternRows) ++rows_;
        portaCarry_ = false;
        lastRowEnd_ = !t.empty() && t[0].text == "end";
    }
}

void Assembler::Statement(std::vector<Token>& t)
{
    try {
        StatementOf(t);
    } catch (const AsmError& e) {
        // A line that fails and looks like a section's first line whose
        // keyword is misspelled gets that one error, and is read as that
        // section's first line, so that its lines and name count as meant.
        const Token& first = t[0];
        // These lines keep their own error. A section's first line is at most keyword, number and
        // name, hence the 3, and a keyword that is spelled right has its fault elsewhere in the
        // line.
        if (!haveVersion_ || first.quoted || t.size() > 3 || IsLabel(first.text) ||
            IsSectionKeyword(first.text))
            throw;
        const std::string meant = MisspelledSectionKeyword(first.text);
        if (meant.empty()) throw;
        // Built before t[0] is overwritten: first is a reference to that token, and the message
        // must quote the word as the source has it.
        const AsmError mistake{first.loc.line, first.loc.col,
                               "unknown section keyword " + Quote(first.text) + "; did you mean " +
                                   meant + "?"};
        t[0].text = meant;
        try {
            EndSection();
            StartSection(t);
            sectionFromMistake_ = true;
        } catch (const AsmError&) {
            // The line is wrong as the meant section too, for example because its number is taken.
            // Its lines are then passed over, and the misspelling remains the one error reported
            // for it.
            section_ = Section::Skip;
            current_ = nullptr;
            currentSound_ = nullptr;
            // Set in this case as well, so that RecoverFrom leaves the state chosen here alone.
            sectionFromMistake_ = true;
        }
        // Replaces the error from StatementOf, which judged the line as part of the section before
        // it.
        throw mistake;
    }
}

void Assembler::StatementOf(std::vector<Token>& t)
{
    const Token& first = t[0];
    const std::string& w = first.text;
    if (!haveVersion_) {
        // Whatever the first statement is, what follows is read as 1.3 unless
        // it says otherwise, so that a fault here is reported once.
        haveVersion_ = true;
        isV13_ = true;
        if (first.quoted || w != "version")
            Fail(first.loc, "the first statement must be 'version 1.3' or 'version 1.4'");
        const Token& v = Need(t, 1, "1.3 or 1.4");
        if (v.text == "1.3" || v.text == MagicV13)
            isV13_ = true;
        else if (v.text == "1.4" || v.text == MagicV14)
            isV13_ = false;
        else
            Fail(v.loc, "unknown version " + Quote(v.text) + "; write 1.3 or 1.4");
        NoMore(t, 2);
        return;
    }
    // Tested before the handler of the open section, so these words close a section in whatever
    // state it is, Skip included. That is how reading resumes after a section whose first line was
    // at fault.
    if (!first.quoted && IsSectionKeyword(w)) {
        EndSection();
        StartSection(t);
        return;
    }
    if (!first.quoted && w == "version")
        Fail(first.loc, "'version' is given once, as the first statement");
    switch (section_) {
        case Section::Skip:
            break;
        case Section::None:
            Fail(first.loc,
                 "expected a section (sequence, pattern, freqseq, volseq, sample, "
                 "waveform, layout or names raw), found " +
                     Quote(w));
        case Section::Sequence:
            SequenceLine(t);
            break;
        case Section::Pattern:
            PatternRow(t);
            break;
        case Section::FreqSeq:
            FreqItems(t, 0);
            break;
        case Section::VolSeq:
            VolItems(t, 0);
            break;
        case Section::Sample:
            SoundStatement(t, false);
            break;
        case Section::Waveform:
            SoundStatement(t, true);
            break;
        case Section::Layout:
            LayoutStatement(t);
            break;
        case Section::Names:
            NamesStatement(t);
            break;
    }
}

}  // namespace fcasm_internal

using namespace fcasm_internal;

// Gives the reason a word is no name, worded to follow "it" or "which", or an empty string for a
// good name. The order of the tests chooses the reason: C-3 also holds a character that names may
// not have, but being a note name is tested first and says more.
std::string NameProblem(const std::string& s)
{
    if (s.empty()) return "is empty";
    int note;
    int64_t k;
    if (IsKeyword(s)) return "is a keyword";
    if (ParseNoteName(s, &note)) return "is a note name";
    if (ParseWaveRef(s, &k)) return "has the form w + digits, which names a waveform";
    if (s.size() > 64) return "is longer than 64 characters";
    const unsigned char c0 = static_cast<unsigned char>(s[0]);
    if (!std::isalpha(c0) && c0 != '_') return "does not begin with a letter or '_'";
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && u != '_' && u != '.')
            return "holds a character other than letters, digits, '_' and '.'";
    }
    return "";
}

// Assembles into a buffer of its own and swaps it in on success, so *module is empty after a
// failure. Warnings and the mark for further errors are copied from the assembler in both cases.
bool AssembleModule(const std::string& text, const std::string& fileName, const AsmOptions& options,
                    std::vector<uint8_t>* module, AsmDiagnostics* diagnostics)
{
    module->clear();
    *diagnostics = AsmDiagnostics();
    try {
        Assembler assembler(fileName, options);
        std::vector<uint8_t> out;
        const bool ok = assembler.Run(text, &out);
        *diagnostics = assembler.Diagnostics();
        if (ok) {
            module->swap(out);
            return true;
        }
        // In the order of the source.
        std::vector<AsmError> errors = assembler.Errors();
        // Errors are recorded as they are found, which is not the order of the source: a pattern
        // with too few rows is noticed at the next section, and unknown names after the last line.
        // The stable sort keeps errors at the same place in the order they were found.
        std::stable_sort(errors.begin(), errors.end(), [](const AsmError& x, const AsmError& y) {
            return x.line != y.line ? x.line < y.line : x.col < y.col;
        });
        for (const AsmError& e : errors) diagnostics->errors.push_back(FormatError(fileName, e));
    } catch (const std::bad_alloc&) {
        diagnostics->errors.push_back(fileName + ":1:1: out of memory");
    }
    return false;
}

// The form for callers that want a single message. It takes the first error found, without the
// sorting that AssembleModule does, and drops the warnings.
bool AssembleModuleText(const std::string& text, const std::string& fileName,
                        const AsmOptions& options, std::vector<uint8_t>* module, std::string* error)
{
    module->clear();
    AsmOptions first = options;
    // A limit of 1 is enough, and it stops the run at the second error. Run gives false only after
    // an error was recorded, so there is one to take from the front of the list below.
    first.maxErrors = 1;
    try {
        Assembler assembler(fileName, first);
        std::vector<uint8_t> out;
        if (assembler.Run(text, &out)) {
            module->swap(out);
            return true;
        }
        *error = FormatError(fileName, assembler.Errors().front());
    } catch (const std::bad_alloc&) {
        *error = fileName + ":1:1: out of memory";
    }
    return false;
}

// Makes a reader that can stand in for the disk, with `find` returning null for a path it does not
// know. The bytes are copied, so what `find` points to has to last no longer than the call. Both
// arguments are moved into the reader, which therefore owns them.
AsmFileReader InMemoryFileReader(
    std::function<const std::vector<uint8_t>*(const std::string& path)> find, std::string missing)
{
    return [find = std::move(find), missing = std::move(missing)](
               const std::string& path, size_t limit, const std::string& tooLarge,
               std::vector<uint8_t>* bytes, std::string* error) {
        const std::vector<uint8_t>* found = find(path);
        if (!found) {
            *error = missing;
            return false;
        }
        // Refused by size before copying, in the wording ReadWholeFile uses for a regular file
        // that is too large.
        if (found->size() > limit) {
            *error = std::to_string(found->size()) + " bytes: " + tooLarge;
            return false;
        }
        *bytes = *found;
        return true;
    };
}
