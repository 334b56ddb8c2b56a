// Assembler of the module text form: one pass over the lines collects the
// song into blocks of bytes with named references left open, a second step
// resolves the names, and the last lays the blocks out into the module image.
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

#include "common/ByteOrder.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "common/Utf8.h"
#include "fcasm/FcAsm.h"
#include "fcasm/FcGen.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fcasm/SampleWav.h"
#include "player/ModuleFormat.h"

#include <unistd.h>

namespace {

constexpr size_t kMaxSourceSize = MaxSourceFileSize;      // bytes of source text
constexpr size_t kMaxLineLength = 65536;                  // characters of one line
constexpr size_t kMaxDataFile = MaxRawSampleFileSize;     // the largest sample, in bytes
constexpr size_t kMaxWaveData = 2 * MaxModuleWaveLength;  // the largest waveform, in bytes

struct AsmError {
    int line;
    int col;
    std::string message;
};

std::string FormatError(const std::string& fileName, const AsmError& e)
{
    return fileName + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ": " + e.message;
}

[[noreturn]] void Fail(int line, int col, const std::string& message)
{
    throw AsmError{line, col, message};
}

struct Loc {
    int line = 0;  // 1..
    int col = 0;   // 1..
};

[[noreturn]] void Fail(const Loc& loc, const std::string& message)
{
    Fail(loc.line, loc.col, message);
}

struct Token {
    std::string text;
    Loc loc;
    bool quoted = false;  // a "string"
};

std::string Quote(const std::string& s) { return QuoteText(s, 40); }

// Splits one line into tokens: words, "strings" and the separator '|'. A
// word that begins with '#' ends the line as ';' does; *hash (when given) is
// then where it stands, for the one error it gets.
std::vector<Token> Tokenize(const std::string& line, int lineNo, Loc* hash = nullptr)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == ';') break;
        if (c == '#') {
            if (hash) *hash = {lineNo, int(i) + 1};
            break;
        }
        Token t;
        t.loc = {lineNo, int(i) + 1};
        if (c == '|') {
            t.text = "|";
            ++i;
        } else if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) Fail(t.loc, "string without its closing '\"'");
            t.text = line.substr(i + 1, end - i - 1);
            t.quoted = true;
            i = end + 1;
        } else {
            size_t start = i;
            while (i < line.size()) {
                char d = line[i];
                if (d == ' ' || d == '\t' || d == '\r' || d == '\f' || d == '\v' || d == ';' ||
                    d == '|' || d == '"')
                    break;
                ++i;
            }
            t.text = line.substr(start, i - start);
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// A decimal or 0x-hexadecimal number with an optional sign.
bool ParseNumber(const std::string& s, int64_t* value)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i >= s.size()) return false;
    int base = 10;
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        int digit;
        char c = s[i];
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * base + digit;
        if (v > (int64_t(1) << 40)) v = int64_t(1) << 40;  // far out of every range
    }
    *value = negative ? -v : v;
    return true;
}

// C-3, F#2, a#1: note number 12 * octave + semitone.
bool ParseNoteName(const std::string& s, int* note)
{
    if (s.size() != 3) return false;
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = char(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return false;
    if (s[1] != '-' && s[1] != '#') return false;
    if (s[2] < '0' || s[2] > '9') return false;
    int semitone = semitones[letter - 'A'] + (s[1] == '#' ? 1 : 0);
    if (s[1] == '#' && (letter == 'E' || letter == 'B')) return false;
    *note = 12 * (s[2] - '0') + semitone;
    return true;
}

// The spelling of the language for a note written in another one: "B-2"
// for "H-2" (the German name of B), "A#2" for "Bb2" (flats become the sharp
// below), "F-2" for "E#2", "C-3" for "c3" (a note without '-'); "" when
// `s` is none of these or already a note name.
std::string NoteSpelledAs(const std::string& s)
{
    int note;
    if (ParseNoteName(s, &note)) return "";
    if (s.size() != 2 && s.size() != 3) return "";
    static const int semitones[8] = {9, 11, 0, 2, 4, 5, 7, 11};  // A B C D E F G H
    const char letter = char(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'H') return "";
    const char octave = s.back();
    if (octave < '0' || octave > '9') return "";
    int semitone = semitones[letter - 'A'];
    if (s.size() == 3) {
        const char accidental = s[1];
        if (accidental == '#')
            semitone += 1;
        else if (accidental == 'b')
            semitone -= 1;
        else if (accidental != '-')
            return "";
    }
    const int n = 12 * (octave - '0') + semitone;
    if (n < 0 || n > 119) return "";
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    return std::string(names[n % 12]) + char('0' + n / 12);
}

// "; write B-2 (...)" after a message about a note in another spelling.
std::string OtherNoteSpelling(const std::string& s)
{
    const std::string as = NoteSpelledAs(s);
    if (as.empty()) return "";
    return "; write " + as +
           " (a note is C, C#, D, D#, E, F, F#, G, G#, A, A# or B, then '-' where there is "
           "no '#', then the octave)";
}

bool ParseHexByte(const std::string& s, uint8_t* value)
{
    if (s.size() != 2 || !std::isxdigit(static_cast<unsigned char>(s[0])) ||
        !std::isxdigit(static_cast<unsigned char>(s[1])))
        return false;
    *value = uint8_t(std::stoi(s, nullptr, 16));
    return true;
}

// The pattern an `empty` voice plays unless it names a number: counts keep
// their low 8 bits, so no module defines pattern 255.
constexpr int EmptyPatternNumber = 255;

const char* const kKeywords[] = {
    "version", "sequence", "pattern", "freqseq", "volseq",   "sample", "waveform", "layout",
    "end",     "speed",    "porta",   "portaon", "portaoff", "info",   "sound",    "change",
    "vibrato", "bend",     "wait",    "stop",    "goto",     "loop",   "sustain",  "slide",
    "freq",    "delay",    "length",  "tail",    "file",     "data",   "gen",      "offset",
    "size",    "field36",  "packed",  "fill",    "filesize", "empty",    "names",
};

bool IsKeyword(const std::string& s)
{
    for (const char* k : kKeywords)
        if (s == k) return true;
    return false;
}

// wK: waveform K.
bool ParseWaveRef(const std::string& s, int64_t* k)
{
    if (s.size() < 2 || s.size() > 4 || s[0] != 'w') return false;
    int64_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *k = v;
    return true;
}

bool IsName(const std::string& s) { return NameProblem(s).empty(); }

// ", which is a keyword" (or a note name, or names a waveform) for a word
// that has the letters of a name but cannot be one; "" otherwise.
std::string NotANameBecause(const std::string& s)
{
    const std::string problem = NameProblem(s);
    if (problem == "is a keyword" || problem == "is a note name") return ", which " + problem;
    if (problem.rfind("has the form w", 0) == 0) return ", which names a waveform";
    return "";
}

// "@12": a mark, a label that is not kept among the module's names. fctool
// dis writes one where a loop jumps to and the module names no label.
bool IsMark(const std::string& s)
{
    if (s.size() < 2 || s.size() > 6 || s[0] != '@') return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A 32-bit header field given as 0..0xFFFFFFFF or as a negative number: the
// signed value the player reads.
int64_t HeaderValue(int64_t v) { return int64_t(int32_t(uint32_t(v & 0xFFFFFFFF))); }

enum class RefKind { Pattern, FreqSeq, VolSeq, Sound, Label };

const char* RefKindName(RefKind kind)
{
    switch (kind) {
        case RefKind::Pattern:
            return "pattern";
        case RefKind::FreqSeq:
            return "frequency sequence";
        case RefKind::VolSeq:
            return "volume sequence";
        case RefKind::Sound:
            return "sample or waveform";
        case RefKind::Label:
            return "label";
    }
    return "";
}

// A name whose number is written into a byte once all names are known.
struct Fixup {
    size_t pos = 0;  // byte within the block
    RefKind kind = RefKind::Pattern;
    std::string name;
    Loc loc;
    uint8_t orMask = 0;  // bits added to the number (pattern info flags)
    int64_t maxValue = 255;
};

struct Block {
    bool defined = false;
    Loc loc;
    std::string name;
    std::vector<uint8_t> bytes;  // BlockSize (SequenceEntrySize for a sequence entry)
    size_t used = 0;             // bytes written so far
    std::vector<Fixup> fixups;
    std::map<std::string, int> labels;  // position within the block
    // Where the source gives each row of a pattern (its instrument, else its
    // note) or each voice's pattern of a sequence entry: for warnings.
    std::vector<Loc> itemLocs;
    std::vector<Loc> noteLocs;  // where each row of a pattern gives its note
    Loc speedLoc;               // where a sequence entry gives its speed
};

// A pattern named by number in the sequence: it must be one the source defines.
struct PatternNumberRef {
    int64_t number;
    Loc loc;
};

struct SoundDef {
    bool defined = false;
    Loc loc;
    std::string name;
    std::optional<int64_t> length;  // words
    Loc lengthLoc;
    int64_t loopStart = 0;   // bytes
    int64_t loopLength = 1;  // words
    bool hasLoop = false;
    bool loopBeyond = false;
    Loc loopLoc;
    uint8_t tail[2] = {0, 0};
    bool hasTail = false;
    enum class Source { None, File, Data, Gen } source = Source::None;
    Loc sourceLoc;
    std::string path;
    // `rate N` or `rate keep` after a WAV file's path: the rate it is
    // resampled to (SampleWavRate unless given), or none.
    std::optional<int64_t> rate;
    bool rateKeep = false;
    Loc rateLoc;
    bool raw = false;  // `raw`: the file's bytes are the points
    std::vector<uint8_t> data;
    GenParams gen;
};

enum Region { kPatterns, kFreqSeqs, kVolSeqs, kSamples, kWaveforms, kRegionCount };
const char* const kRegionNames[kRegionCount] = {"patterns", "freqseqs", "volseqs", "samples",
                                                "waveforms"};

struct Fill {
    Loc loc;
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct Layout {
    bool present = false;
    std::optional<int64_t> offset[kRegionCount];
    Loc offsetLoc[kRegionCount];
    std::optional<int64_t> size[4];  // sequence, patterns, freqseqs, volseqs
    Loc sizeLoc[4];
    std::optional<int64_t> field36;
    Loc field36Loc;
    bool packed = false;
    std::vector<Fill> fills;
    std::optional<int64_t> fileSize;
    Loc fileSizeLoc;
};

// Skip: a section whose first line was at fault; its lines are passed over
// until the next section begins.
enum class Section {
    None,
    Sequence,
    Pattern,
    FreqSeq,
    VolSeq,
    Sample,
    Waveform,
    Layout,
    Names,
    Skip
};

// Thrown when the error limit is reached: the assembler stops.
struct TooManyErrors {};

// Thrown for a statement that uses a word already reported as not ASCII:
// the statement is passed over without another error.
struct ReportedBefore {};

// `s` shown in a message: as it is when it is well-formed UTF-8 without
// control characters, so that "mélodie" reads as written; escaped otherwise.
std::string ShownWord(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        uint32_t code = 0;
        const size_t n = Utf8Sequence(s, i, &code);
        if (n == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) return Quote(s);
        i += n;
    }
    return "'" + s + "'";
}

class Image;

class Assembler {
public:
    Assembler(const std::string& fileName, const AsmOptions& options)
        : fileName_(fileName), options_(options)
    {
        size_t slash = fileName.find_last_of('/');
        baseDir_ = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    }

    // Assembles `text`; returns false when any error was found. Errors and
    // warnings are then in Diagnostics().
    bool Run(const std::string& text, std::vector<uint8_t>* module);
    AsmDiagnostics& Diagnostics() { return diagnostics_; }
    const std::vector<AsmError>& Errors() const { return errors_; }

private:
    // Statements.
    void Statement(std::vector<Token>& t);
    void StatementOf(std::vector<Token>& t);
    void RecoverFrom(const std::vector<Token>& t, int rowsBefore);
    static bool IsSectionKeyword(const std::string& w)
    {
        return w == "sequence" || w == "pattern" || w == "freqseq" || w == "volseq" ||
               w == "sample" || w == "waveform" || w == "layout" || w == "names";
    }
    void StartSection(std::vector<Token>& t);
    void EndSection();
    void SequenceLine(const std::vector<Token>& t);
    void PatternRow(const std::vector<Token>& t);
    // The pieces of a pattern row: "C-3 4 porta 2 *2" is the note, then the
    // items after it (instrument, portamento flags or the whole info byte,
    // and a row count last).
    struct RowItems {
        uint8_t info = 0;              // the info byte, the instrument's number still open
        uint8_t flags = 0;             // the portamento bits added to a named instrument
        std::optional<Fixup> instFix;  // an instrument named, not numbered
        bool porta = false;            // 'porta V': the next row carries V
        uint8_t portaValue = 0;
        Loc portaLoc;
        bool haveRepeat = false;  // '*N'
        int64_t repeat = 1;
        Loc repeatLoc;
        Loc instLoc;  // the instrument, else the note: where warnings point
        bool haveInstrument = false;  // an instrument or 'info' is given
    };
    void PortamentoValueRow(const std::vector<Token>& t);
    uint8_t RowNote(const Token& n);
    uint8_t PortaValue(const Token& t);
    RowItems ReadRowItems(const std::vector<Token>& t);
    int64_t RowCount(const std::vector<Token>& t, size_t* i);
    void CheckRowPlace(const RowItems& row, const Token& n);
    void WriteRows(uint8_t note, const RowItems& row, const Loc& noteLoc);
    void FreqItems(const std::vector<Token>& t, size_t first);
    // "name:" in a program: the name stands for the position of the next byte.
    static bool IsLabel(const std::string& w) { return w.size() > 1 && w.back() == ':'; }
    void DefineLabel(Block* b, const Token& a);
    void VolItems(const std::vector<Token>& t, size_t first);
    void SoundStatement(const std::vector<Token>& t, bool isWave);
    void LayoutStatement(const std::vector<Token>& t);
    void NamesStatement(const std::vector<Token>& t);
    void CheckRawNames();
    void GenStatement(const std::vector<Token>& t, SoundDef* def);

    // Helpers.
    int64_t Number(const Token& t, int64_t lo, int64_t hi, const char* what);
    uint8_t Byte8(const Token& t, const char* what, bool isSigned);
    const Token& Need(const std::vector<Token>& t, size_t i, const char* what);
    void NoMore(const std::vector<Token>& t, size_t i);
    void Emit(Block* b, uint8_t value, const Loc& loc, const char* what);
    void EmitRef(Block* b, const Token& t, RefKind kind, int64_t maxValue, const char* what);
    Block* NewBlock(std::vector<Block>* list, const std::vector<Token>& t, size_t maxCount,
                    std::map<std::string, size_t>* names, const char* kind);
    SoundDef* NewSound(const std::vector<Token>& t, bool isWave);
    void SetRef(Block* b, size_t pos, const Token& t, RefKind kind, int64_t maxValue,
                const char* what);

    // Errors: each is recorded with its place; the assembler goes on with
    // the next statement until the limit is reached.
    void Report(const AsmError& e);
    void CheckPatternNumbers();
    void AddWarnings(const std::vector<uint8_t>& module);
    ModuleNames Names() const;

    // After parsing.
    void ResolveAll();
    void Resolve(Block* b);
    void ResolveFixup(Block* b, const Fixup& f);
    std::string KindOfName(const std::string& name) const;
    std::string UnknownNameHint(const Block* b, const Fixup& f) const;
    void FinishSound(SoundDef* d, bool isWave);
    void ReadSoundFile(SoundDef* d, bool isWave);
    // A warning at `loc`, in the order the source gives them.
    void Warn(const Loc& loc, const std::string& message);
    void CheckAscii(const std::vector<Token>& t);

    // Laying the module out: the header's sizes, the sound data, where each
    // region begins, then the bytes of everything in its place.
    struct Placement {
        int64_t headerSize = 0;
        int64_t sizes[4] = {};   // the size fields: sequence, patterns, freqseqs, volseqs
        int64_t sampleSize = 0;  // bytes of the sample data
        int64_t waveSize = 0;    // bytes of the waveforms
        int64_t offsets[kRegionCount] = {};
        int64_t field36 = 0;
    };
    void SizeFields(int64_t sizes[4]) const;
    void SoundDataSizes(int64_t* sampleSize, int64_t* waveSize) const;
    void RegionOffsets(const Placement& p, int64_t offsets[kRegionCount]) const;
    std::vector<uint8_t> HeaderBytes(const Placement& p) const;
    void PlaceBlocks(const Placement& p, Image* image) const;
    void PlaceSounds(const Placement& p, Image* image) const;
    void Build(std::vector<uint8_t>* module);

    std::string fileName_;
    AsmOptions options_;
    std::string baseDir_;
    AsmDiagnostics diagnostics_;
    std::vector<AsmError> errors_;
    std::vector<PatternNumberRef> patternNumberRefs_;
    std::vector<PatternNumberRef> emptyRefs_;  // numbers given to 'empty'

    bool haveVersion_ = false;
    bool isV13_ = true;
    Section section_ = Section::None;
    Loc sectionLoc_;
    bool haveSequence_ = false;
    bool haveLayout_ = false;
    // `names raw`: the bytes of a names block as they are.
    bool haveRawNames_ = false;
    Loc rawNamesLoc_;
    std::vector<uint8_t> rawNames_;

    std::vector<Block> entries_;  // sequence entries, SequenceEntrySize bytes each
    std::vector<Block> patterns_, freqSeqs_, volSeqs_;
    std::map<std::string, size_t> patternNames_, freqNames_, volNames_;
    std::vector<SoundDef> samples_, waves_;
    std::map<std::string, int64_t> soundNames_;  // sound number 0..
    Layout layout_;

    // The block the current section writes into.
    Block* current_ = nullptr;
    SoundDef* currentSound_ = nullptr;
    // Pattern state.
    int rows_ = 0;
    bool lastRowEnd_ = false;
    bool portaCarry_ = false;  // the next row must be a bare --- holding this value
    bool rowsOverrun_ = false;  // the row at fault would have run past row 32
    // Note rows without an instrument: where, and the note as written.
    std::vector<std::pair<Loc, std::string>> noInstrument_;
    // Words that are not ASCII, each reported once.
    std::vector<std::string> nonAscii_;
    uint8_t portaValue_ = 0;
    Loc portaLoc_;
    // Volume sequence header items seen.
    bool volHeaderSeen_[4] = {false, false, false, false};
    // Index of the first token after a section's number and name.
    size_t headerEnd_ = 0;
    // The statement at fault began the section it misspelled.
    bool sectionFromMistake_ = false;
};

int64_t Assembler::Number(const Token& t, int64_t lo, int64_t hi, const char* what)
{
    int64_t v;
    if (t.quoted || !ParseNumber(t.text, &v))
        Fail(t.loc, std::string("expected a number for ") + what + ", found " + Quote(t.text));
    if (v < lo || v > hi)
        Fail(t.loc, std::string(what) + " " + t.text + " is out of range " + std::to_string(lo) +
                        ".." + std::to_string(hi));
    return v;
}

uint8_t Assembler::Byte8(const Token& t, const char* what, bool isSigned)
{
    return uint8_t(Number(t, isSigned ? -128 : 0, 255, what) & 0xFF);
}

const Token& Assembler::Need(const std::vector<Token>& t, size_t i, const char* what)
{
    if (i >= t.size()) {
        const Token& last = t.back();
        Fail(last.loc.line, last.loc.col + int(last.text.size()) + (last.quoted ? 2 : 0),
             std::string("missing ") + what + " after " + Quote(last.text));
    }
    return t[i];
}

void Assembler::NoMore(const std::vector<Token>& t, size_t i)
{
    if (i < t.size()) Fail(t[i].loc, "unexpected " + Quote(t[i].text));
}

void Assembler::Emit(Block* b, uint8_t value, const Loc& loc, const char* what)
{
    if (b->used >= b->bytes.size())
        Fail(loc,
             std::string(what) + " is longer than " + std::to_string(b->bytes.size()) + " bytes");
    b->bytes[b->used++] = value;
}

void Assembler::EmitRef(Block* b, const Token& t, RefKind kind, int64_t maxValue, const char* what)
{
    const char* blockWhat = section_ == Section::VolSeq ? "volume sequence" : "frequency sequence";
    int64_t v;
    if (!t.quoted && ParseNumber(t.text, &v)) {
        Emit(b, Byte8(t, what, false), t.loc, blockWhat);
        return;
    }
    if (kind == RefKind::Sound && ParseWaveRef(t.text, &v)) {
        int64_t top = SelectableWaveCount(!isV13_) - 1;
        if (v > top)
            Fail(t.loc, "waveform " + std::to_string(v) + " cannot be selected (w0..w" +
                            std::to_string(top) + ")");
        Emit(b, uint8_t(FirstWaveSound + v), t.loc, blockWhat);
        return;
    }
    if (t.quoted || !(IsName(t.text) || (kind == RefKind::Label && IsMark(t.text))))
        Fail(t.loc, std::string("expected ") + what + ", found " + Quote(t.text) +
                        (t.quoted ? "" : NotANameBecause(t.text)));
    Fixup f;
    f.pos = b->used;
    f.kind = kind;
    f.name = t.text;
    f.loc = t.loc;
    f.maxValue = maxValue;
    Emit(b, 0, t.loc, blockWhat);
    b->fixups.push_back(f);
}

Block* Assembler::NewBlock(std::vector<Block>* list, const std::vector<Token>& t, size_t maxCount,
                           std::map<std::string, size_t>* names, const char* kind)
{
    size_t i = 1;
    size_t number = list->size();
    if (i < t.size() && !t[i].quoted) {
        int64_t v;
        if (ParseNumber(t[i].text, &v)) {
            v = Number(t[i], 0, int64_t(maxCount) - 1, kind);
            if (size_t(v) < list->size())
                Fail(t[i].loc, std::string(kind) + " " + std::to_string(v) +
                                   " is already defined; the next free number is " +
                                   std::to_string(list->size()));
            number = size_t(v);
            ++i;
        }
    }
    if (number >= maxCount)
        Fail(t[0].loc,
             std::string("too many: at most ") + std::to_string(maxCount) + " " + kind + "s");
    std::string name;
    if (i < t.size() && (section_ != Section::VolSeq || !IsKeyword(t[i].text))) {
        if (t[i].quoted || !IsName(t[i].text))
            Fail(t[i].loc, std::string("expected a name for the ") + kind + ", found " +
                               Quote(t[i].text) + (t[i].quoted ? "" : NotANameBecause(t[i].text)));
        name = t[i].text;
        if (names->count(name))
            Fail(t[i].loc, std::string(kind) + " " + Quote(name) + " is already defined");
        (*names)[name] = number;
        ++i;
    }
    list->resize(number + 1);
    for (Block& b : *list)
        if (b.bytes.empty()) b.bytes.assign(BlockSize, 0);
    Block* b = &(*list)[number];
    b->defined = true;
    b->loc = t[0].loc;
    b->name = name;
    if (section_ != Section::VolSeq) NoMore(t, i);
    headerEnd_ = i;
    return b;
}

SoundDef* Assembler::NewSound(const std::vector<Token>& t, bool isWave)
{
    std::vector<SoundDef>* list = isWave ? &waves_ : &samples_;
    const size_t maxCount = isWave ? ModuleWaveCount : SampleCount;
    const char* kind = isWave ? "waveform" : "sample";
    size_t i = 1;
    size_t number = list->size();
    int64_t v;
    if (i < t.size() && !t[i].quoted && ParseNumber(t[i].text, &v)) {
        v = Number(t[i], 0, int64_t(maxCount) - 1, kind);
        if (size_t(v) < list->size())
            Fail(t[i].loc, std::string(kind) + " " + std::to_string(v) +
                               " is already defined; the next free number is " +
                               std::to_string(list->size()));
        number = size_t(v);
        ++i;
    }
    if (number >= maxCount)
        Fail(t[0].loc,
             std::string("too many: at most ") + std::to_string(maxCount) + " " + kind + "s");
    std::string name;
    if (i < t.size()) {
        if (t[i].quoted || !IsName(t[i].text))
            Fail(t[i].loc, std::string("expected a name for the ") + kind + ", found " +
                               Quote(t[i].text) + (t[i].quoted ? "" : NotANameBecause(t[i].text)));
        name = t[i].text;
        if (soundNames_.count(name)) Fail(t[i].loc, "sound " + Quote(name) + " is already defined");
        soundNames_[name] = int64_t(isWave ? FirstWaveSound + number : number);
        ++i;
    }
    NoMore(t, i);
    list->resize(number + 1);
    SoundDef* d = &(*list)[number];
    d->defined = true;
    d->loc = t[0].loc;
    d->name = name;
    return d;
}

void Assembler::SetRef(Block* b, size_t pos, const Token& t, RefKind kind, int64_t maxValue,
                       const char* what)
{
    int64_t v;
    if (!t.quoted && ParseNumber(t.text, &v)) {
        b->bytes[pos] = uint8_t(Number(t, 0, maxValue, what));
        return;
    }
    if (t.quoted || !IsName(t.text))
        Fail(t.loc, std::string("expected ") + what + ", found " + Quote(t.text) +
                        (t.quoted ? "" : NotANameBecause(t.text)));
    Fixup f;
    f.pos = pos;
    f.kind = kind;
    f.name = t.text;
    f.loc = t.loc;
    f.maxValue = maxValue;
    b->fixups.push_back(f);
}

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

// The edit distance of two words: letters inserted, removed or changed.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The section keyword that `word` misspells: the same in other case, at most
// two letters off ("patern", "samples"), a longer form ("freqsequence"), or
// at least four letters of it ("wave"); "" for none.
std::string MisspelledSectionKeyword(const std::string& word)
{
    static const char* const keywords[] = {"sequence", "pattern", "freqseq", "volseq",
                                           "sample",   "waveform", "layout", "names"};
    std::string w;
    for (char c : word) w += char(std::tolower(static_cast<unsigned char>(c)));
    const auto distance = EditDistance;
    for (const char* k : keywords) {
        const std::string key = k;
        if (w == key || (w.size() >= 5 && distance(w, key) <= 2) ||
            (w.size() > key.size() && w.compare(0, key.size(), key) == 0) ||
            (w.size() >= 4 && key.compare(0, w.size(), w) == 0))
            return key;
    }
    if (w == "frequencysequence" || w == "frequency") return "freqseq";
    if (w == "volumesequence" || w == "volume" || w == "instrument") return "volseq";
    return "";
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
        if (!haveVersion_ || first.quoted || t.size() > 3 || IsLabel(first.text) ||
            IsSectionKeyword(first.text))
            throw;
        const std::string meant = MisspelledSectionKeyword(first.text);
        if (meant.empty()) throw;
        const AsmError mistake{first.loc.line, first.loc.col,
                               "unknown section keyword " + Quote(first.text) + "; did you mean " +
                                   meant + "?"};
        t[0].text = meant;
        try {
            EndSection();
            StartSection(t);
            sectionFromMistake_ = true;
        } catch (const AsmError&) {
            section_ = Section::Skip;
            current_ = nullptr;
            currentSound_ = nullptr;
            sectionFromMistake_ = true;
        }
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

void Assembler::StartSection(std::vector<Token>& t)
{
    const std::string& w = t[0].text;
    sectionLoc_ = t[0].loc;
    if (w == "sequence") {
        if (haveSequence_) Fail(t[0].loc, "a module has one 'sequence' section");
        haveSequence_ = true;
        section_ = Section::Sequence;
        NoMore(t, 1);
    } else if (w == "pattern") {
        section_ = Section::Pattern;
        current_ = NewBlock(&patterns_, t, MaxBlocks, &patternNames_, "pattern");
        rows_ = 0;
        lastRowEnd_ = false;
        portaCarry_ = false;
    } else if (w == "freqseq") {
        section_ = Section::FreqSeq;
        current_ = NewBlock(&freqSeqs_, t, MaxBlocks, &freqNames_, "frequency sequence");
    } else if (w == "volseq") {
        section_ = Section::VolSeq;
        current_ = NewBlock(&volSeqs_, t, MaxBlocks, &volNames_, "volume sequence");
        current_->bytes[VolumeSpeedAt] = 1;  // speed 1 unless given
        current_->used = VolumeProgramAt;
        for (bool& seen : volHeaderSeen_) seen = false;
        VolItems(t, headerEnd_);
    } else if (w == "sample") {
        section_ = Section::Sample;
        currentSound_ = NewSound(t, false);
    } else if (w == "waveform") {
        if (isV13_)
            Fail(t[0].loc,
                 "a 1.3 module has no waveforms of its own; it uses the built-in "
                 "ones, w0..w46");
        section_ = Section::Waveform;
        currentSound_ = NewSound(t, true);
    } else if (w == "names") {
        if (haveRawNames_) Fail(t[0].loc, "a module has at most one 'names raw' section");
        const Token& r = Need(t, 1, "'raw'");
        if (r.quoted || r.text != "raw")
            Fail(r.loc, "expected 'names raw' (a names block given as its bytes), found " +
                            Quote(r.text));
        NoMore(t, 2);
        haveRawNames_ = true;
        rawNamesLoc_ = t[0].loc;
        section_ = Section::Names;
    } else {
        if (haveLayout_) Fail(t[0].loc, "a module has at most one 'layout' section");
        haveLayout_ = true;
        layout_.present = true;
        section_ = Section::Layout;
        NoMore(t, 1);
    }
}

void Assembler::EndSection()
{
    if (section_ == Section::Pattern) {
        if (portaCarry_)
            Report({portaLoc_.line, portaLoc_.col,
                    "the row after 'porta' is missing; it carries the portamento value"});
        else if (rows_ < PatternRows && !lastRowEnd_)
            Report({sectionLoc_.line, sectionLoc_.col,
                    "the pattern has " + std::to_string(rows_) + (rows_ == 1 ? " row" : " rows") +
                        "; write 32 rows or end it with 'end'"});
    }
    section_ = Section::None;
    current_ = nullptr;
    currentSound_ = nullptr;
}

void Assembler::SequenceLine(const std::vector<Token>& t)
{
    // A 1.3 sequence of 256 entries would count as none.
    if (entries_.size() >= size_t(isV13_ ? SequenceCapacity - 1 : SequenceCapacity))
        Fail(t[0].loc, isV13_ ? "too many sequence entries: at most 255 in a 1.3 module"
                              : "too many sequence entries: at most 256 in a 1.4 module");
    Block e;
    e.bytes.assign(SequenceEntrySize, 0);
    e.loc = t[0].loc;
    e.defined = true;
    size_t i = 0;
    for (int voice = 0; voice < 4; ++voice) {
        if (voice > 0) {
            const Token& bar = Need(t, i, "'|' and the next voice");
            if (bar.quoted || bar.text != "|")
                Fail(bar.loc, "expected '|' before voice " + std::to_string(voice) + ", found " +
                                  Quote(bar.text));
            ++i;
        }
        const Token& p = Need(t, i, "a pattern");
        if (!p.quoted && (p.text == "|" || p.text == "speed"))
            Fail(p.loc, "expected a pattern for voice " + std::to_string(voice) + ", found " +
                            Quote(p.text));
        e.used = size_t(voice) * SequenceVoiceSize;
        e.itemLocs.push_back(p.loc);
        int64_t v;
        if (!p.quoted && p.text == "empty") {
            // 32 empty rows: a pattern number the source does not define,
            // 255 (which no module can define) unless given.
            ++i;
            int64_t number = EmptyPatternNumber;
            if (i < t.size() && !t[i].quoted && ParseNumber(t[i].text, &v)) {
                number = Number(t[i], 0, 255, "pattern number");
                emptyRefs_.push_back({number, t[i].loc});
                ++i;
            }
            e.bytes[e.used] = uint8_t(number);
        } else if (!p.quoted && ParseNumber(p.text, &v)) {
            e.bytes[e.used] = uint8_t(Number(p, 0, 255, "pattern number"));
            patternNumberRefs_.push_back({v, p.loc});
            ++i;
        } else {
            SetRef(&e, e.used, p, RefKind::Pattern, 255, "a pattern name or number");
            ++i;
        }
        for (int k = 0; k < 2; ++k) {
            if (i < t.size() && !(t[i].text == "|" || t[i].text == "speed")) {
                int64_t number;
                if (!t[i].quoted && !ParseNumber(t[i].text, &number)) {
                    const std::string w = t[i].text;
                    if (w == "tempo" || w == "bpm" || w == "BPM")
                        Fail(t[i].loc, "unknown " + Quote(w) +
                                           ": a sequence entry sets 'speed N', the ticks a row "
                                           "(50 ticks a second; speed 6 is 125 beats a minute "
                                           "at four rows a beat)");
                    Fail(t[i].loc, std::string("expected a number for ") +
                                       (k == 0 ? "note transpose" : "sound transpose") +
                                       ", '|' or 'speed', found " + Quote(w));
                }
                e.bytes[size_t(voice) * SequenceVoiceSize + 1 + size_t(k)] =
                    Byte8(t[i], k == 0 ? "note transpose" : "sound transpose", true);
                ++i;
            }
        }
    }
    if (i < t.size() && !t[i].quoted && t[i].text == "speed") {
        e.speedLoc = t[i].loc;
        e.bytes[SequenceSpeedAt] = uint8_t(Number(Need(t, i + 1, "the speed"), 0, 255, "speed"));
        i += 2;
    }
    NoMore(t, i);
    entries_.push_back(std::move(e));
}

void Assembler::PatternRow(const std::vector<Token>& t)
{
    const Token& n = t[0];
    if (rows_ >= PatternRows) Fail(n.loc, "a pattern has at most 32 rows");
    if (portaCarry_) {
        PortamentoValueRow(t);
        return;
    }
    const uint8_t note = RowNote(n);
    const RowItems row = ReadRowItems(t);
    CheckRowPlace(row, n);
    if ((note & NoteMask) != 0 && note != PatternEndMark && !row.haveInstrument)
        noInstrument_.push_back({n.loc, n.text});
    WriteRows(note, row, n.loc);
}

void Assembler::PortamentoValueRow(const std::vector<Token>& t)
{
    const Token& n = t[0];
    if (t.size() != 1 || n.quoted || n.text != "---")
        Fail(n.loc, "the row after 'porta' carries its value: write a bare '---' here");
    current_->bytes[size_t(rows_) * RowSize] = 0;
    current_->bytes[size_t(rows_) * RowSize + 1] = portaValue_;
    ++rows_;
    portaCarry_ = false;
    lastRowEnd_ = false;
}

// The byte of 'porta V'. It is the info byte of the next row, whose top two
// bits are that row's own portamento flags, so it holds 0..63: 0..31 raise
// the pitch by V a step, 33..63 lower it by V - 32, which -1..-31 stand for.
uint8_t Assembler::PortaValue(const Token& t)
{
    const int64_t v = Number(t, -0x80000000ll, 0xFFFFFFFFll, "portamento value");
    if (v >= 0 && v <= 31) return uint8_t(v);
    if (v >= -31 && v <= -1) return uint8_t(32 - v);
    const std::string fits =
        "the value is kept in the next row's info byte, whose top two bits are that row's "
        "portamento flags, so only -31..31 can be written (0..31 raise the pitch by that much a "
        "step, -1..-31 lower it)";
    if (v >= 32 && v <= 63)
        Fail(t.loc, "portamento value " + t.text + " is kept as a fall of " +
                        std::to_string(v - 32) + ": write porta " +
                        (v == 32 ? std::string("0") : "-" + std::to_string(v - 32)) + "; " +
                        fits);
    Fail(t.loc, "portamento value " + t.text + " does not fit: " + fits);
}

uint8_t Assembler::RowNote(const Token& n)
{
    int index;
    int64_t v;
    if (n.quoted) Fail(n.loc, "expected a row, found a string");
    if (n.text == "---") return 0;
    if (n.text == "end") return PatternEndMark;
    if (ParseNoteName(n.text, &index)) {
        if (index == 0)
            Fail(n.loc, "C-0 is note byte 0, which starts no note; reach it by a transpose");
        if (index == PatternEndMark) Fail(n.loc, "note 73 (C#6) is the end mark; write 'end'");
        if (index > NoteMask) Fail(n.loc, "note " + n.text + " is above 127");
        return uint8_t(index);
    }
    if (ParseNumber(n.text, &v)) return Byte8(n, "note byte", false);
    const std::string as = NoteSpelledAs(n.text);
    if (!as.empty()) Fail(n.loc, "unknown note " + Quote(n.text) + OtherNoteSpelling(n.text));
    Fail(n.loc,
         "expected a row (a note like C-3, '---', 'end' or a note byte), found " + Quote(n.text));
}

int64_t Assembler::RowCount(const std::vector<Token>& t, size_t* i)
{
    const Token& a = t[*i];
    if (a.text.size() == 1) {
        *i += 2;
        return Number(Need(t, *i - 1, "the row count"), 1, PatternRows, "row count");
    }
    Token c = a;  // "*N" in one word
    c.text = a.text.substr(1);
    c.loc.col += 1;
    *i += 1;
    return Number(c, 1, PatternRows, "row count");
}

Assembler::RowItems Assembler::ReadRowItems(const std::vector<Token>& t)
{
    RowItems row;
    row.instLoc = t[0].loc;
    bool haveInst = false, haveInfo = false, portaOn = false, portaOff = false;
    uint8_t inst = 0;
    const char* const infoAlone =
        "'info' gives the whole info byte; it cannot be combined with an "
        "instrument or portamento flags";
    size_t i = 1;
    while (i < t.size()) {
        const Token& a = t[i];
        int64_t v;
        if (a.quoted) Fail(a.loc, "unexpected string in a row");
        if (a.text[0] == '*') {
            if (row.haveRepeat) Fail(a.loc, "the row count is given twice");
            row.haveRepeat = true;
            row.repeatLoc = a.loc;
            row.repeat = RowCount(t, &i);
            continue;
        }
        if (row.haveRepeat) Fail(a.loc, "the row count '*N' comes last in a row");
        if (a.text == "porta") {
            if (row.porta || portaOn) Fail(a.loc, "the portamento is given twice");
            row.porta = true;
            row.portaLoc = a.loc;
            row.portaValue = PortaValue(Need(t, i + 1, "the portamento value"));
            i += 2;
        } else if (a.text == "portaon") {
            if (row.porta || portaOn) Fail(a.loc, "the portamento is given twice");
            portaOn = true;
            ++i;
        } else if (a.text == "portaoff") {
            if (portaOff) Fail(a.loc, "'portaoff' is given twice");
            portaOff = true;
            ++i;
        } else if (a.text == "info") {
            if (haveInfo || haveInst || row.porta || portaOn || portaOff) Fail(a.loc, infoAlone);
            haveInfo = true;
            row.info = Byte8(Need(t, i + 1, "the info byte"), "info byte", false);
            i += 2;
        } else {
            if (haveInst) Fail(a.loc, "unexpected " + Quote(a.text) + " in a row");
            if (haveInfo)
                Fail(a.loc,
                     "'info' gives the whole info byte; it cannot be combined with an "
                     "instrument");
            haveInst = true;
            row.instLoc = a.loc;
            if (ParseNumber(a.text, &v)) {
                inst = uint8_t(Number(a, 0, InfoInstrumentMask, "instrument"));
            } else if (IsName(a.text)) {
                Fixup f;
                f.kind = RefKind::VolSeq;
                f.name = a.text;
                f.loc = a.loc;
                f.maxValue = InfoInstrumentMask;
                row.instFix = f;
            } else {
                Fail(a.loc,
                     "expected an instrument (a volume sequence name or number 0..63), "
                     "found " +
                         Quote(a.text) + NotANameBecause(a.text));
            }
            ++i;
        }
        if (haveInfo && (haveInst || row.porta || portaOn || portaOff)) Fail(a.loc, infoAlone);
    }
    row.haveInstrument = haveInst || haveInfo;
    row.flags =
        uint8_t((row.porta || portaOn ? InfoPortamentoOn : 0) | (portaOff ? InfoPortamentoOff : 0));
    if (!haveInfo) row.info = uint8_t(inst | row.flags);
    return row;
}

void Assembler::CheckRowPlace(const RowItems& row, const Token&)
{
    if (row.porta && row.haveRepeat) Fail(row.repeatLoc, "a row with 'porta' cannot be repeated");
    if (row.porta && rows_ == PatternRows - 1)
        Fail(row.portaLoc,
             "'porta' is not possible on the 32nd row (its value would be the first "
             "row of the next pattern); use 'portaon'");
    if (rows_ + row.repeat > PatternRows) {
        // One error: the pattern counts as full, so that its length is not
        // reported as well.
        rowsOverrun_ = true;
        Fail(row.repeatLoc, "'*" + std::to_string(row.repeat) + "' after " + std::to_string(rows_) +
                                (rows_ == 1 ? " row" : " rows") + " makes " +
                                std::to_string(rows_ + row.repeat) +
                                " rows, more than the 32 of a pattern; write *" +
                                std::to_string(PatternRows - rows_) +
                                " to fill it, or end it with 'end'");
    }
}

void Assembler::WriteRows(uint8_t note, const RowItems& row, const Loc& noteLoc)
{
    Block* b = current_;
    b->itemLocs.resize(PatternRows, b->loc);
    b->noteLocs.resize(PatternRows, b->loc);
    for (int64_t r = 0; r < row.repeat; ++r) {
        b->itemLocs[size_t(rows_)] = row.instLoc;
        b->noteLocs[size_t(rows_)] = noteLoc;
        b->bytes[size_t(rows_) * RowSize] = note;
        b->bytes[size_t(rows_) * RowSize + 1] = row.info;
        if (row.instFix) {
            Fixup f = *row.instFix;
            f.pos = size_t(rows_) * RowSize + 1;
            f.orMask = row.flags;
            b->fixups.push_back(f);
        }
        ++rows_;
    }
    lastRowEnd_ = note == PatternEndMark;
    if (row.porta) {
        portaCarry_ = true;
        portaValue_ = row.portaValue;
        portaLoc_ = row.portaLoc;
    }
}

void Assembler::DefineLabel(Block* b, const Token& a)
{
    std::string label = a.text.substr(0, a.text.size() - 1);
    if (!IsName(label) && !IsMark(label)) {
        if (label[0] == '@')
            Fail(a.loc, "bad mark " + Quote(label) + ": a mark is '@' and up to 5 digits");
        Fail(a.loc, "bad label name " + Quote(label) + ": it " + NameProblem(label));
    }
    if (b->labels.count(label))
        Fail(a.loc, std::string(IsMark(label) ? "mark " : "label ") + Quote(label) +
                        " is defined twice");
    b->labels[label] = int(b->used);
}

void Assembler::FreqItems(const std::vector<Token>& t, size_t first)
{
    Block* b = current_;
    const char* what = "frequency sequence";
    for (size_t i = first; i < t.size();) {
        const Token& a = t[i];
        if (a.quoted) Fail(a.loc, "unexpected string in a frequency sequence");
        const std::string& w = a.text;
        int index;
        int64_t v;
        if (IsLabel(w)) {
            DefineLabel(b, a);
            ++i;
        } else if (w == "sound" || w == "change") {
            Emit(b, w == "sound" ? FreqStartSound : FreqChangeSound, a.loc, what);
            EmitRef(b, Need(t, i + 1, "a sound"), RefKind::Sound, SoundNumberCount - 1, "a sound");
            i += 2;
        } else if (w == "vibrato") {
            Emit(b, FreqVibrato, a.loc, what);
            const Token& s = Need(t, i + 1, "the vibrato speed");
            Emit(b, Byte8(s, "vibrato speed", false), s.loc, what);
            const Token& d = Need(t, i + 2, "the vibrato depth");
            Emit(b, Byte8(d, "vibrato depth", true), d.loc, what);
            i += 3;
        } else if (w == "bend") {
            Emit(b, FreqPitchBend, a.loc, what);
            const Token& s = Need(t, i + 1, "the bend step");
            Emit(b, Byte8(s, "bend step", true), s.loc, what);
            const Token& n = Need(t, i + 2, "the bend count");
            Emit(b, Byte8(n, "bend count", false), n.loc, what);
            i += 3;
        } else if (w == "wait") {
            Emit(b, FreqWait, a.loc, what);
            const Token& n = Need(t, i + 1, "the wait time");
            Emit(b, Byte8(n, "wait time", false), n.loc, what);
            i += 2;
        } else if (w == "stop") {
            Emit(b, FreqStop, a.loc, what);
            Emit(b, 0, a.loc, what);
            Emit(b, 0, a.loc, what);
            ++i;
        } else if (w == "goto") {
            Emit(b, FreqGoto, a.loc, what);
            EmitRef(b, Need(t, i + 1, "a frequency sequence"), RefKind::FreqSeq, 255,
                    "a frequency sequence");
            i += 2;
        } else if (w == "loop") {
            Emit(b, FreqLoop, a.loc, what);
            EmitRef(b, Need(t, i + 1, "a loop target"), RefKind::Label, 255,
                    "a label or byte position");
            i += 2;
        } else if (w == "end") {
            Emit(b, FreqEnd, a.loc, what);
            ++i;
        } else if (ParseNoteName(w, &index)) {
            Emit(b, uint8_t(FixedPitch | index), a.loc, what);
            ++i;
        } else if (ParseNumber(w, &v)) {
            if (w[0] == '-') {
                if (v < -127) Fail(a.loc, "relative pitch " + w + " is out of range -127..127");
                Emit(b, uint8_t(v == 0 ? 0 : 128 + v), a.loc, what);
            } else if (w[0] == '+') {
                Emit(b, uint8_t(Number(a, 0, 127, "relative pitch")), a.loc, what);
            } else {
                Emit(b, uint8_t(Number(a, 0, 255, "byte")), a.loc, what);
            }
            ++i;
        } else {
            Fail(a.loc, "unknown item in a frequency sequence: " + Quote(w));
        }
    }
}

void Assembler::VolItems(const std::vector<Token>& t, size_t first)
{
    Block* b = current_;
    const char* what = "volume sequence";
    for (size_t i = first; i < t.size();) {
        const Token& a = t[i];
        if (a.quoted) Fail(a.loc, "unexpected string in a volume sequence");
        const std::string& w = a.text;
        int64_t v;
        auto once = [&](int k) {
            if (volHeaderSeen_[k]) Fail(a.loc, Quote(w) + " is given twice");
            volHeaderSeen_[k] = true;
        };
        if (IsLabel(w)) {
            DefineLabel(b, a);
            ++i;
        } else if (w == "speed") {
            once(0);
            b->bytes[VolumeSpeedAt] = uint8_t(Number(Need(t, i + 1, "the speed"), 0, 255, "speed"));
            i += 2;
        } else if (w == "freq") {
            once(1);
            SetRef(b, VolumeFrequencySequenceAt, Need(t, i + 1, "a frequency sequence"),
                   RefKind::FreqSeq, 255, "a frequency sequence name or number");
            i += 2;
        } else if (w == "vibrato") {
            once(2);
            b->bytes[VolumeVibratoSpeedAt] =
                Byte8(Need(t, i + 1, "the vibrato speed"), "vibrato speed", false);
            b->bytes[VolumeVibratoDepthAt] =
                Byte8(Need(t, i + 2, "the vibrato depth"), "vibrato depth", true);
            i += 3;
        } else if (w == "delay") {
            once(3);
            b->bytes[VolumeVibratoDelayAt] =
                Byte8(Need(t, i + 1, "the vibrato delay"), "vibrato delay", false);
            i += 2;
        } else if (w == "sustain") {
            Emit(b, VolumeSustain, a.loc, what);
            const Token& n = Need(t, i + 1, "the sustain time");
            Emit(b, Byte8(n, "sustain time", false), n.loc, what);
            i += 2;
        } else if (w == "slide") {
            Emit(b, VolumeSlide, a.loc, what);
            const Token& s = Need(t, i + 1, "the slide step");
            Emit(b, Byte8(s, "slide step", true), s.loc, what);
            const Token& n = Need(t, i + 2, "the slide count");
            Emit(b, Byte8(n, "slide count", false), n.loc, what);
            i += 3;
        } else if (w == "loop") {
            Emit(b, VolumeLoop, a.loc, what);
            EmitRef(b, Need(t, i + 1, "a loop target"), RefKind::Label, 255,
                    "a label or byte position");
            i += 2;
        } else if (w == "end") {
            Emit(b, VolumeEnd, a.loc, what);
            ++i;
        } else if (ParseNumber(w, &v)) {
            Emit(b, uint8_t(Number(a, 0, 255, "volume")), a.loc, what);
            ++i;
        } else {
            Fail(a.loc, "unknown item in a volume sequence: " + Quote(w));
        }
    }
}

void Assembler::SoundStatement(const std::vector<Token>& t, bool isWave)
{
    SoundDef* d = currentSound_;
    const Token& a = t[0];
    const std::string& w = a.text;
    const size_t maxData = isWave ? kMaxWaveData : kMaxDataFile;
    if (a.quoted) Fail(a.loc, "unexpected string");
    auto setSource = [&](SoundDef::Source s) {
        if (d->source != SoundDef::Source::None && !(d->source == s && s == SoundDef::Source::Data))
            Fail(a.loc, "the sound data are given twice (use one of file, data, gen)");
        d->source = s;
        d->sourceLoc = a.loc;
    };
    if (w == "length") {
        if (d->length) Fail(a.loc, "'length' is given twice");
        d->length = Number(Need(t, 1, "the length"), 0, isWave ? 255 : 65535, "length");
        d->lengthLoc = a.loc;
        NoMore(t, 2);
    } else if (w == "loop" && !isWave) {
        if (d->hasLoop) Fail(a.loc, "'loop' is given twice");
        d->hasLoop = true;
        d->loopStart = Number(Need(t, 1, "the loop start"), 0, 65535, "loop start");
        d->loopLength = Number(Need(t, 2, "the loop length"), 0, 65535, "loop length");
        d->loopLoc = a.loc;
        // 'beyond': a loop that reaches past the sample's end on purpose (the
        // player plays what follows it), as fctool dis writes one.
        if (t.size() > 3 && !t[3].quoted && t[3].text == "beyond") {
            d->loopBeyond = true;
            NoMore(t, 4);
        } else {
            NoMore(t, 3);
        }
    } else if (w == "tail" && !isWave) {
        if (d->hasTail) Fail(a.loc, "'tail' is given twice");
        d->hasTail = true;
        for (int k = 0; k < 2; ++k) {
            const Token& h = Need(t, size_t(1 + k), "a hex byte");
            if (h.quoted || !ParseHexByte(h.text, &d->tail[k]))
                Fail(h.loc, "expected a hex byte like 00 or 7F, found " + Quote(h.text));
        }
        NoMore(t, 3);
    } else if (w == "file") {
        setSource(SoundDef::Source::File);
        const Token& p = Need(t, 1, "a file name in quotes");
        if (!p.quoted) Fail(p.loc, "expected a file name in quotes, found " + Quote(p.text));
        if (p.text.empty()) Fail(p.loc, "empty file name");
        d->path = p.text;
        d->sourceLoc = p.loc;
        size_t i = 2;
        while (i < t.size()) {
            const Token& k = t[i];
            if (k.quoted) Fail(k.loc, "unexpected string after the file name");
            if (k.text == "raw") {
                if (d->raw) Fail(k.loc, "'raw' is given twice");
                d->raw = true;
                ++i;
                continue;
            }
            if (k.text != "rate" && k.text != "for")
                Fail(k.loc, "unexpected " + Quote(k.text) +
                                " after the file name (raw, rate N, rate keep or for NOTE)");
            if (isWave)
                Fail(k.loc,
                     "a waveform is not resampled: it repeats whole, its points as they are");
            if (d->rate || d->rateKeep)
                Fail(k.loc, "the rate is given twice (use one of rate N, rate keep, for NOTE)");
            if (k.text == "rate") {
                const Token& r = Need(t, i + 1, "the rate (points a second) or 'keep'");
                if (!r.quoted && r.text == "keep")
                    d->rateKeep = true;
                else
                    d->rate = Number(r, 1, 1000000, "rate");
            } else {
                const Token& n = Need(t, i + 1, "a note (C-0..B-3)");
                int note = -1;
                if (n.quoted || !ParseNoteName(n.text, &note))
                    Fail(n.loc, "expected a note (C-0..B-3) after 'for', found " + Quote(n.text) +
                                    OtherNoteSpelling(n.text));
                if (NoteRate(note) == 0)
                    Fail(n.loc, "note " + n.text +
                                    " does not play at a pitch of its own: the period table "
                                    "plays C-0..B-3 as written (notes 48..59 all sound as B-3)");
                d->rate = int64_t(NoteRate(note));
            }
            d->rateLoc = k.loc;
            i += 2;
        }
        if (d->raw && (d->rate || d->rateKeep))
            Fail(d->rateLoc, "a raw file has no rate of its own: its bytes are the points");
    } else if (w == "data") {
        setSource(SoundDef::Source::Data);
        for (size_t i = 1; i < t.size(); ++i) {
            uint8_t byte;
            if (t[i].quoted || !ParseHexByte(t[i].text, &byte))
                Fail(t[i].loc, "expected a hex byte like 00 or 7F, found " + Quote(t[i].text));
            if (d->data.size() >= maxData)
                Fail(t[i].loc, "more data than the longest " +
                                   std::string(isWave ? "waveform" : "sample") + " holds");
            d->data.push_back(byte);
        }
    } else if (w == "gen") {
        setSource(SoundDef::Source::Gen);
        GenStatement(t, d);
    } else {
        Fail(a.loc, std::string("unknown statement in a ") + (isWave ? "waveform" : "sample") +
                        ": " + Quote(w));
    }
}

void Assembler::GenStatement(const std::vector<Token>& t, SoundDef* d)
{
    const Token& s = Need(t, 1, "a shape");
    struct ShapeInfo {
        const char* name;
        GenShape shape;
        const char* keys;
    };
    static const ShapeInfo shapes[] = {
        {"sine", GenShape::Sine, " cycles amp decay "},
        {"square", GenShape::Square, " cycles duty amp decay "},
        {"saw", GenShape::Saw, " cycles amp decay "},
        {"triangle", GenShape::Triangle, " cycles amp decay "},
        {"noise", GenShape::Noise, " seed amp decay "},
        {"kick", GenShape::Kick, " from to sweep amp decay "},
        {"snare", GenShape::Snare, " seed tone mix amp decay "},
        {"hihat", GenShape::Hihat, " seed amp decay "},
    };
    const ShapeInfo* info = nullptr;
    for (const ShapeInfo& si : shapes)
        if (!s.quoted && s.text == si.name) info = &si;
    if (!info)
        Fail(s.loc, "unknown shape " + Quote(s.text) +
                        " (sine, square, saw, triangle, noise, kick, snare, hihat)");
    GenParams& g = d->gen;
    g = GenParams();
    g.shape = info->shape;
    std::vector<std::string> seen;
    for (size_t i = 2; i < t.size(); i += 2) {
        const Token& k = t[i];
        std::string key = " " + k.text + " ";
        if (k.quoted || std::string(info->keys).find(key) == std::string::npos)
            Fail(k.loc, "shape " + std::string(info->name) + " has no parameter " + Quote(k.text) +
                            " (it takes:" + info->keys + ")");
        if (std::find(seen.begin(), seen.end(), k.text) != seen.end())
            Fail(k.loc, Quote(k.text) + " is given twice");
        seen.push_back(k.text);
        const Token& v = Need(t, i + 1, "a value");
        const std::string& n = k.text;
        if (n == "amp")
            g.amp = Number(v, 0, 127, "amp");
        else if (n == "decay")
            g.decay = Number(v, 1, 16777215, "decay");
        else if (n == "cycles")
            g.cycles = Number(v, 1, 65535, "cycles");
        else if (n == "duty")
            g.duty = Number(v, 1, 99, "duty");
        else if (n == "seed")
            g.seed = uint32_t(Number(v, 0, 0xFFFFFFFFll, "seed"));
        else if (n == "from")
            g.from = Number(v, 1, 65535, "from");
        else if (n == "to")
            g.to = Number(v, 1, 65535, "to");
        else if (n == "sweep")
            g.sweep = Number(v, 1, 16777215, "sweep");
        else if (n == "mix")
            g.mix = Number(v, 0, 256, "mix");
        else
            g.tone = Number(v, 1, 65535, "tone");
    }
}

void Assembler::LayoutStatement(const std::vector<Token>& t)
{
    const Token& a = t[0];
    const std::string& w = a.text;
    if (a.quoted) Fail(a.loc, "unexpected string");
    if (w == "offset") {
        const Token& r = Need(t, 1, "a block (patterns, freqseqs, volseqs, samples, waveforms)");
        int region = -1;
        for (int k = 0; k < kRegionCount; ++k)
            if (r.text == kRegionNames[k]) region = k;
        if (region < 0 || r.quoted)
            Fail(r.loc, "unknown block " + Quote(r.text) +
                            " (patterns, freqseqs, volseqs, samples, waveforms)");
        if (region == kWaveforms && isV13_) Fail(r.loc, "a 1.3 module has no waveform block");
        if (layout_.offset[region]) Fail(a.loc, "the offset of " + r.text + " is given twice");
        layout_.offset[region] =
            HeaderValue(Number(Need(t, 2, "the offset"), -0x80000000ll, 0xFFFFFFFFll, "offset"));
        layout_.offsetLoc[region] = a.loc;
        NoMore(t, 3);
    } else if (w == "size") {
        static const char* const names[4] = {"sequence", "patterns", "freqseqs", "volseqs"};
        const Token& r = Need(t, 1, "a block (sequence, patterns, freqseqs, volseqs)");
        int k = -1;
        for (int j = 0; j < 4; ++j)
            if (r.text == names[j]) k = j;
        if (k < 0 || r.quoted)
            Fail(r.loc,
                 "unknown block " + Quote(r.text) + " (sequence, patterns, freqseqs, volseqs)");
        if (layout_.size[k]) Fail(a.loc, "the size of " + r.text + " is given twice");
        layout_.size[k] =
            HeaderValue(Number(Need(t, 2, "the size"), -0x80000000ll, 0xFFFFFFFFll, "size"));
        layout_.sizeLoc[k] = a.loc;
        NoMore(t, 3);
    } else if (w == "field36") {
        if (layout_.field36) Fail(a.loc, "'field36' is given twice");
        layout_.field36 =
            HeaderValue(Number(Need(t, 1, "the value"), -0x80000000ll, 0xFFFFFFFFll, "field36"));
        layout_.field36Loc = a.loc;
        NoMore(t, 2);
    } else if (w == "packed") {
        layout_.packed = true;
        NoMore(t, 1);
    } else if (w == "fill") {
        Fill f;
        f.loc = a.loc;
        f.offset = Number(Need(t, 1, "the offset"), 0, int64_t(options_.maxModuleSize), "offset");
        Need(t, 2, "hex bytes");
        for (size_t i = 2; i < t.size(); ++i) {
            uint8_t byte;
            if (t[i].quoted || !ParseHexByte(t[i].text, &byte))
                Fail(t[i].loc, "expected a hex byte like 00 or 7F, found " + Quote(t[i].text));
            f.bytes.push_back(byte);
        }
        layout_.fills.push_back(std::move(f));
    } else if (w == "filesize") {
        if (layout_.fileSize) Fail(a.loc, "'filesize' is given twice");
        layout_.fileSize =
            Number(Need(t, 1, "the size"), 0, int64_t(options_.maxModuleSize), "filesize");
        layout_.fileSizeLoc = a.loc;
        NoMore(t, 2);
    } else {
        Fail(a.loc, "unknown statement in the layout: " + Quote(w));
    }
}

void Assembler::NamesStatement(const std::vector<Token>& t)
{
    const Token& a = t[0];
    if (a.quoted || a.text != "data")
        Fail(a.loc, "unknown statement in 'names raw': " + Quote(a.text) +
                        "; the section holds 'data' lines of hex bytes");
    for (size_t i = 1; i < t.size(); ++i) {
        uint8_t byte;
        if (t[i].quoted || !ParseHexByte(t[i].text, &byte))
            Fail(t[i].loc, "expected a hex byte like 00 or 7F, found " + Quote(t[i].text));
        if (rawNames_.size() >= MaxNamesBlockSize)
            Fail(t[i].loc, "a names block holds at most " +
                               std::to_string(size_t(MaxNamesBlockSize)) + " bytes");
        rawNames_.push_back(byte);
    }
}

// A raw names block must be framed as one, so that it is found after the
// module again, and the source may not have names of its own as well.
void Assembler::CheckRawNames()
{
    if (!haveRawNames_) return;
    const Loc& at = rawNamesLoc_;
    size_t begin = 1;
    if (!FindModuleNamesBlock(rawNames_.data(), rawNames_.size(), &begin) || begin != 0) {
        Report({at.line, at.col,
                "the bytes of 'names raw' are no names block: it begins with FCNM and ends "
                "with its size in bytes (4 bytes, big-endian) and FCNM again"});
    } else if (!Names().Empty()) {
        Report({at.line, at.col,
                "the source names things of its own and gives a names block with 'names raw'; "
                "a module keeps one names block: remove 'names raw' to keep the source's names"});
    }
}

// A sound file's name: read with the sound file decoder, never as raw bytes
// unless `raw` is written.
bool HasSoundFileExtension(const std::string& path)
{
    static const char* const extensions[] = {".wav",  ".aif", ".aiff", ".aifc", ".flac",
                                             ".ogg",  ".oga", ".opus", ".8svx", ".iff",
                                             ".svx",  ".au",  ".snd",  ".caf",  ".w64"};
    for (const char* e : extensions)
        if (EndsWithNoCase(path, e)) return true;
    return false;
}

// The path a file was looked for at, for messages: absolute, without "." or "..".
std::string ShownTriedPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    return ec ? path : p.lexically_normal().string();
}

void Assembler::ReadSoundFile(SoundDef* d, bool isWave)
{
    const char* kind = isWave ? "waveform" : "sample";
    if (!options_.allowFileReads) Fail(d->sourceLoc, "reading files is not allowed here");
    const std::string path = d->path[0] == '/' ? d->path : baseDir_ + d->path;
    const size_t most = isWave ? kMaxWaveData : kMaxDataFile;
    const std::string tooMuch = std::string("more than the longest ") + kind + " holds (" +
                                std::to_string(most) + " bytes)";
    // Raw bytes are read up to the longest sample; a sound file up to its
    // own limit, as long as it may still turn out to be raw bytes.
    const bool mayDecode = !d->raw && (options_.decodeSound || HasSoundFileExtension(d->path));
    std::string why;
    std::vector<uint8_t> bytes;
    const size_t limit = mayDecode ? MaxSoundFileSize : most;
    const std::string tooLarge =
        mayDecode ? "larger than the sound files read (16 MiB)" : tooMuch;
    const bool read = options_.readFile ? options_.readFile(path, limit, tooLarge, &bytes, &why)
                                        : ReadWholeFile(path, &bytes, &why, limit, tooLarge);
    if (!read) {
        const std::string tried = ShownTriedPath(path);
        Fail(d->sourceLoc, "cannot read " + Quote(d->path) + ": " + why +
                               (bytes.empty() && access(path.c_str(), F_OK) != 0 &&
                                        !options_.readFile
                                    ? " (looked for it at " + QuoteText(tried, 0) + ")"
                                    : ""));
    }
    auto asRaw = [&]() {
        if (bytes.size() > most)
            Fail(d->sourceLoc, "cannot read " + Quote(d->path) + ": " +
                                   std::to_string(bytes.size()) + " bytes: " + tooMuch);
        d->data = std::move(bytes);
    };
    if (d->raw) {
        asRaw();
        return;
    }
    if (!options_.decodeSound) {
        if (HasSoundFileExtension(d->path))
            Fail(d->sourceLoc, Quote(d->path) +
                                   ": this program reads no sound files; write 'file " +
                                   Quote(d->path) + " raw' for raw signed 8-bit bytes");
        asRaw();
        return;
    }
    AsmSoundRequest request;
    request.shownPath = d->path;
    request.bytes = &bytes;
    request.isWave = isWave;
    request.keepRate = isWave || d->rateKeep;
    request.rate = uint32_t(d->rate ? *d->rate : int64_t(SampleWavRate));
    request.maxPoints = most;
    AsmSoundResult result = options_.decodeSound(request);
    if (result.status == AsmSoundResult::Status::NoHeader) {
        if (HasSoundFileExtension(d->path))
            Fail(d->sourceLoc, Quote(d->path) + ": not a sound file that can be read (" +
                                   result.error + "); write 'file \"" + d->path +
                                   "\" raw' to take its bytes as raw signed 8-bit points");
        if (d->rate || d->rateKeep)
            Fail(d->rateLoc, Quote(d->path) +
                                 " is no sound file: read as raw bytes, it has no rate of its own");
        asRaw();
        return;
    }
    if (result.status == AsmSoundResult::Status::Refused)
        Fail(d->sourceLoc, Quote(d->path) + ": " + result.error);
    d->data = std::move(result.points);
    for (const std::string& w : result.warnings)
        Warn(d->sourceLoc, Quote(d->path) + ": " + w);
    if (!isWave && d->data.size() % 2) d->data.push_back(0);  // whole words
    if (d->data.size() > most)
        Fail(d->sourceLoc, Quote(d->path) + " has " + std::to_string(d->data.size()) +
                               " points, more than the longest " + kind + " holds (" +
                               std::to_string(most) + ")");
}

void Assembler::FinishSound(SoundDef* d, bool isWave)
{
    const char* kind = isWave ? "waveform" : "sample";
    if (d->source == SoundDef::Source::File) ReadSoundFile(d, isWave);
    auto needed = [&](int64_t length) -> size_t {
        if (isWave) return WaveSlotSize(ModuleWaveLength(uint8_t(length)));
        return length > 1 ? size_t(length) * 2 : 0;
    };
    if (d->source == SoundDef::Source::Gen) {
        if (!d->length) Fail(d->sourceLoc, "'gen' needs a 'length'");
        d->data = GenerateSound(d->gen, needed(*d->length));
    }
    if (!d->length) {
        if (d->data.size() % 2) d->data.push_back(0);
        d->length = int64_t(d->data.size() / 2);
        if (d->data.size() == 2)
            Fail(d->sourceLoc, std::string("2 bytes make a ") + kind +
                                   " of length 1, which is empty and has no data");
    }
    // A loop that repeats something must lie within the sample.
    const int64_t bytes = *d->length > 1 ? 2 * *d->length : 0;
    if (!isWave && d->hasLoop && !d->loopBeyond && d->loopLength > 1 &&
        d->loopStart + 2 * d->loopLength > bytes)
        Fail(d->loopLoc,
             "the loop (from byte " + std::to_string(d->loopStart) + ", " +
                 std::to_string(d->loopLength) + " words, to byte " +
                 std::to_string(d->loopStart + 2 * d->loopLength) +
                 ") reaches past the end of the sample, which has " +
                 std::to_string(*d->length) + " words (" + std::to_string(bytes) + " bytes)" +
                 (d->loopStart < bytes ? "; from byte " + std::to_string(d->loopStart) +
                                             " at most " +
                                             std::to_string((bytes - d->loopStart) / 2) +
                                             " words fit"
                                       : ""));
    if (d->hasTail && *d->length <= 1)
        Fail(d->loc, "a sample of length 0 or 1 is empty and has no tail bytes");
    size_t need = needed(*d->length);
    if (d->data.size() != need) {
        Loc at = d->source != SoundDef::Source::None ? d->sourceLoc : d->lengthLoc;
        if (need == 0)
            Fail(at, std::string("a ") + kind + " of length " + std::to_string(*d->length) +
                         " is empty and has no data, but " + std::to_string(d->data.size()) +
                         " bytes are given");
        Fail(at, std::string("the ") + kind + " has " + std::to_string(d->data.size()) +
                     " bytes of data, but length " + std::to_string(*d->length) + " needs " +
                     std::to_string(need));
    }
}

void Assembler::Resolve(Block* b)
{
    for (const Fixup& f : b->fixups) {
        try {
            ResolveFixup(b, f);
        } catch (const AsmError& e) {
            Report(e);
        }
    }
}

void Assembler::ResolveFixup(Block* b, const Fixup& f)
{
    {
        int64_t value = -1;
        switch (f.kind) {
            case RefKind::Pattern: {
                auto it = patternNames_.find(f.name);
                if (it != patternNames_.end()) value = int64_t(it->second);
                break;
            }
            case RefKind::FreqSeq: {
                auto it = freqNames_.find(f.name);
                if (it != freqNames_.end()) value = int64_t(it->second);
                break;
            }
            case RefKind::VolSeq: {
                auto it = volNames_.find(f.name);
                if (it != volNames_.end()) value = int64_t(it->second);
                break;
            }
            case RefKind::Sound: {
                auto it = soundNames_.find(f.name);
                if (it != soundNames_.end()) value = it->second;
                break;
            }
            case RefKind::Label: {
                auto it = b->labels.find(f.name);
                if (it != b->labels.end()) value = it->second;
                break;
            }
        }
        if (value < 0)
        {
            if (f.kind == RefKind::Label && IsMark(f.name))
                Fail(f.loc, "no mark " + Quote(f.name + ":") + " in this sequence");
            Fail(f.loc, std::string("unknown ") + RefKindName(f.kind) + " " + Quote(f.name) +
                            UnknownNameHint(b, f));
        }
        if (value > f.maxValue)
            Fail(f.loc, std::string(RefKindName(f.kind)) + " " + Quote(f.name) + " is number " +
                            std::to_string(value) + "; only 0.." + std::to_string(f.maxValue) +
                            " can be used here");
        b->bytes[f.pos] = uint8_t(value | f.orMask);
    }
}

// What a name that is not of the kind a place takes is: "a sample", "a
// volume sequence (an instrument)", ...; "" for a name of none.
std::string Assembler::KindOfName(const std::string& name) const
{
    if (patternNames_.count(name)) return "a pattern";
    if (freqNames_.count(name)) return "a frequency sequence";
    if (volNames_.count(name)) return "a volume sequence (an instrument)";
    auto sound = soundNames_.find(name);
    if (sound != soundNames_.end()) return sound->second < FirstWaveSound ? "a sample" : "a waveform";
    return "";
}

// After "unknown KIND 'x'": what x is when it names something of another
// kind, else the nearest name of the kind the place takes ("; did you mean
// 'lead'?"), else "".
std::string Assembler::UnknownNameHint(const Block* b, const Fixup& f) const
{
    static const char* const belongs[] = {"a pattern", "a frequency sequence",
                                          "an instrument (a volume sequence)",
                                          "a sample or waveform", "a label of this sequence"};
    const std::string other = KindOfName(f.name);
    if (!other.empty() && f.kind != RefKind::Label)
        return ": " + Quote(f.name) + " is " + other + "; " + belongs[int(f.kind)] +
               " belongs here";
    std::vector<std::string> candidates;
    auto add = [&](const auto& map) {
        for (const auto& entry : map) candidates.push_back(entry.first);
    };
    switch (f.kind) {
        case RefKind::Pattern:
            add(patternNames_);
            break;
        case RefKind::FreqSeq:
            add(freqNames_);
            break;
        case RefKind::VolSeq:
            add(volNames_);
            break;
        case RefKind::Sound:
            add(soundNames_);
            break;
        case RefKind::Label:
            for (const auto& entry : b->labels)
                if (!IsMark(entry.first)) candidates.push_back(entry.first);
            break;
    }
    std::string best;
    size_t bestDistance = 3;
    auto lower = [](std::string w) {
        for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
        return w;
    };
    for (const std::string& c : candidates) {
        const size_t d = lower(c) == lower(f.name) ? 0 : EditDistance(c, f.name);
        const size_t allowed = f.name.size() <= 3 ? 1 : 2;
        if (d <= allowed && d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    if (!best.empty()) return "; did you mean " + Quote(best) + "?";
    if (!other.empty()) return ": " + Quote(f.name) + " is " + other;
    return "";
}

// "patterns 0..3 and 5", "pattern 0", "no patterns".
std::string DefinedPatternsText(const std::vector<Block>& patterns)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!patterns[i].defined) continue;
        if (!runs.empty() && runs.back().second + 1 == i) {
            runs.back().second = i;
        } else {
            runs.push_back({i, i});
        }
    }
    if (runs.empty()) return "no patterns";
    std::string out =
        runs.size() == 1 && runs[0].first == runs[0].second ? "pattern " : "patterns ";
    for (size_t k = 0; k < runs.size(); ++k) {
        if (k > 0) out += k + 1 == runs.size() ? " and " : ", ";
        out += std::to_string(runs[k].first);
        if (runs[k].second != runs[k].first)
            out += (runs[k].second == runs[k].first + 1 ? ", " : "..") +
                   std::to_string(runs[k].second);
    }
    return out;
}

void Assembler::CheckPatternNumbers()
{
    auto defined = [this](int64_t n) {
        return n < int64_t(patterns_.size()) && patterns_[size_t(n)].defined;
    };
    for (const PatternNumberRef& r : patternNumberRefs_) {
        if (defined(r.number)) continue;
        Report({r.loc.line, r.loc.col,
                "pattern " + std::to_string(r.number) + " is not defined (the source defines " +
                    DefinedPatternsText(patterns_) +
                    "); write 'empty' for a voice that plays nothing"});
    }
    for (const PatternNumberRef& r : emptyRefs_) {
        if (!defined(r.number)) continue;
        Report({r.loc.line, r.loc.col,
                "pattern " + std::to_string(r.number) +
                    " is defined; 'empty' takes a number the source does not define"});
    }
}

ModuleNames Assembler::Names() const
{
    ModuleNames names;
    for (const auto& [name, number] : patternNames_) names.patterns[int(number)] = name;
    for (const auto& [name, number] : freqNames_) names.frequencySequences[int(number)] = name;
    for (const auto& [name, number] : volNames_) names.volumeSequences[int(number)] = name;
    for (const auto& [name, number] : soundNames_) names.sounds[int(number)] = name;
    for (int k = 0; k < 2; ++k) {
        const std::vector<Block>& list = k == 0 ? freqSeqs_ : volSeqs_;
        for (size_t i = 0; i < list.size(); ++i) {
            for (const auto& [label, position] : list[i].labels) {
                if (IsMark(label)) continue;  // marks are not kept
                names.labels[{k == 0 ? 'f' : 'v', int(i)}][position] = label;
            }
        }
    }
    return names;
}

void Assembler::AddWarnings(const std::vector<uint8_t>& module)
{
    const ModuleNameLookup lookup = [this](char kind, int number) -> std::string {
        const std::vector<Block>& list = kind == 'p' ? patterns_ : volSeqs_;
        return number < int(list.size()) ? list[size_t(number)].name : std::string();
    };
    // Instrument 0 by its name, which may be defined after the rows.
    const std::string zero = !volSeqs_.empty() && !volSeqs_[0].name.empty()
                                 ? " (" + volSeqs_[0].name + ")"
                                 : std::string();
    for (const auto& [loc, note] : noInstrument_)
        Warn(loc, "the row plays " + Quote(note) +
                      " without an instrument, so it takes instrument 0" + zero +
                      "; write the instrument after the note (or 'info 0')");
    const std::vector<ModuleWarning> warnings = FindModuleWarnings(module.data(), module.size());
    for (const ModuleWarningLine& line : ModuleWarningLines(warnings, lookup)) {
        const ModuleWarning& w = warnings[line.warning];
        Loc at{1, 1};
        const bool rowWarning = w.kind == ModuleWarning::Kind::SilentInstrument ||
                                w.kind == ModuleWarning::Kind::SilentSound;
        if (rowWarning && w.pattern < int(patterns_.size()) &&
            size_t(w.row) < patterns_[size_t(w.pattern)].itemLocs.size()) {
            at = patterns_[size_t(w.pattern)].itemLocs[size_t(w.row)];
        } else if (w.kind == ModuleWarning::Kind::NoteOutOfRange &&
                   w.pattern < int(patterns_.size()) &&
                   size_t(w.row) < patterns_[size_t(w.pattern)].noteLocs.size()) {
            at = patterns_[size_t(w.pattern)].noteLocs[size_t(w.row)];
        } else if (w.kind == ModuleWarning::Kind::SlowSpeed && size_t(w.entry) < entries_.size()) {
            at = entries_[size_t(w.entry)].speedLoc;
        } else if (size_t(w.entry) < entries_.size() &&
                   size_t(w.voice) < entries_[size_t(w.entry)].itemLocs.size()) {
            // The entry that plays the row, or whose pattern ends it early.
            at = entries_[size_t(w.entry)].itemLocs[size_t(w.voice)];
        }
        Warn(at, line.text);
    }
}

void Assembler::ResolveAll()
{
    for (int isWave = 0; isWave < 2; ++isWave) {
        for (SoundDef& d : isWave ? waves_ : samples_) {
            if (!d.defined) continue;
            try {
                FinishSound(&d, isWave != 0);
            } catch (const AsmError& e) {
                Report(e);
            }
        }
    }
    for (Block& b : entries_) Resolve(&b);
    for (Block& b : patterns_) Resolve(&b);
    for (Block& b : freqSeqs_) Resolve(&b);
    for (Block& b : volSeqs_) Resolve(&b);
}

// The module image with a record of which bytes hold data, so that two
// things placed on the same byte must agree.
class Image {
public:
    explicit Image(size_t limit) : limit_(limit) {}

    void Put(int64_t offset, const uint8_t* data, size_t n, const Loc& loc, const std::string& what)
    {
        if (n == 0) return;
        if (offset < 0)
            Fail(loc, what + " would begin at byte " + std::to_string(offset) +
                          ", before the start of the module");
        if (uint64_t(offset) + n > limit_)
            Fail(loc, what + " would end at byte " + std::to_string(uint64_t(offset) + n) +
                          ", beyond the largest module of " + std::to_string(limit_) + " bytes");
        size_t end = size_t(offset) + n;
        if (bytes_.size() < end) {
            bytes_.resize(end, 0);
            placed_.resize(end, 0);
        }
        for (size_t i = 0; i < n; ++i) {
            size_t at = size_t(offset) + i;
            if (placed_[at] && bytes_[at] != data[i]) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "0x%zX", at);
                Fail(loc,
                     what + " overlaps other data at offset " + buf + " with a different byte");
            }
            bytes_[at] = data[i];
            placed_[at] = 1;
        }
    }

    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    size_t limit_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> placed_;
};

void Assembler::SizeFields(int64_t sizes[4]) const
{
    const int64_t counts[4] = {int64_t(entries_.size()), int64_t(patterns_.size()),
                               int64_t(freqSeqs_.size()), int64_t(volSeqs_.size())};
    static const char* const sizeNames[4] = {"sequence", "patterns", "freqseqs", "volseqs"};
    static const char* const unitNames[4] = {"entries", "patterns", "frequency sequences",
                                             "volume sequences"};
    for (int k = 0; k < 4; ++k) {
        const int64_t unit = k == 0 ? SequenceEntrySize : BlockSize;
        sizes[k] = layout_.size[k] ? *layout_.size[k] : counts[k] * unit;
        // What the player counts in a field of that size.
        const int32_t field = int32_t(sizes[k]);
        const int64_t count = k == 0 ? SequenceEntryCount(field, !isV13_) : BlockCountOf(field);
        if (count != counts[k])
            Fail(layout_.sizeLoc[k], "size " + std::string(sizeNames[k]) + " " +
                                         std::to_string(sizes[k]) + " gives " +
                                         std::to_string(count) + " " + unitNames[k] + ", but " +
                                         std::to_string(counts[k]) + " are defined");
    }
}

void Assembler::SoundDataSizes(int64_t* sampleSize, int64_t* waveSize) const
{
    if (layout_.packed)
        for (const SoundDef& d : samples_)
            if (d.hasTail)
                Fail(d.loc, "a 'packed' layout has no tail bytes, but this sample gives 'tail'");
    *sampleSize = 0;
    *waveSize = 0;
    for (const SoundDef& d : samples_)
        if (d.defined && *d.length > 1)
            *sampleSize += 2 * *d.length + (layout_.packed ? 0 : SampleTailSize);
    for (const SoundDef& d : waves_)
        if (d.defined) *waveSize += WaveSlotSize(ModuleWaveLength(uint8_t(*d.length)));
}

void Assembler::RegionOffsets(const Placement& p, int64_t offsets[kRegionCount]) const
{
    const Loc top{1, 1};
    int64_t end = p.headerSize + p.sizes[0];
    const int64_t regionSizes[kRegionCount] = {p.sizes[1], p.sizes[2], p.sizes[3], p.sampleSize,
                                               p.waveSize};
    for (int r = 0; r < kRegionCount; ++r) {
        offsets[r] = layout_.offset[r] ? *layout_.offset[r] : end;
        end = offsets[r] + regionSizes[r];
    }
    for (int r = 0; r < kRegionCount; ++r)
        if (offsets[r] != HeaderValue(offsets[r]) &&
            (r < kWaveforms || (!isV13_ && (!layout_.field36 || p.waveSize > 0))))
            Fail(layout_.offset[r] ? layout_.offsetLoc[r] : top,
                 std::string("the offset of ") + kRegionNames[r] + " (" +
                     std::to_string(offsets[r]) + ") does not fit the header");
}

std::vector<uint8_t> Assembler::HeaderBytes(const Placement& p) const
{
    std::vector<uint8_t> header(size_t(p.headerSize), 0);
    std::copy_n(isV13_ ? MagicV13 : MagicV14, ModuleMagicSize, header.begin());
    PutU32BE(&header[SequenceSizeField], uint32_t(p.sizes[0]));
    PutU32BE(&header[PatternOffsetField], uint32_t(p.offsets[kPatterns]));
    PutU32BE(&header[PatternSizeField], uint32_t(p.sizes[1]));
    PutU32BE(&header[FrequencyOffsetField], uint32_t(p.offsets[kFreqSeqs]));
    PutU32BE(&header[FrequencySizeField], uint32_t(p.sizes[2]));
    PutU32BE(&header[VolumeOffsetField], uint32_t(p.offsets[kVolSeqs]));
    PutU32BE(&header[VolumeSizeField], uint32_t(p.sizes[3]));
    PutU32BE(&header[SampleOffsetField], uint32_t(p.offsets[kSamples]));
    PutU32BE(&header[Field36], uint32_t(p.field36));
    for (size_t i = 0; i < samples_.size(); ++i) {
        const SoundDef& d = samples_[i];
        if (!d.defined) continue;
        uint8_t* definition = &header[SampleDefinitionsField + SampleDefinitionSize * i];
        PutU16BE(definition + SampleLengthAt, uint32_t(*d.length));
        PutU16BE(definition + SampleLoopStartAt, uint32_t(d.loopStart));
        PutU16BE(definition + SampleLoopLengthAt, uint32_t(d.loopLength));
    }
    if (!isV13_)
        for (size_t k = 0; k < waves_.size(); ++k)
            if (waves_[k].defined) header[WaveLengthsField + k] = uint8_t(*waves_[k].length);
    return header;
}

void Assembler::PlaceBlocks(const Placement& p, Image* image) const
{
    const Loc top{1, 1};
    for (size_t i = 0; i < entries_.size(); ++i)
        image->Put(p.headerSize + SequenceEntrySize * int64_t(i), entries_[i].bytes.data(),
                   SequenceEntrySize, entries_[i].loc, "sequence entry " + std::to_string(i));
    const std::vector<Block>* lists[3] = {&patterns_, &freqSeqs_, &volSeqs_};
    static const char* const blockNames[3] = {"pattern", "frequency sequence", "volume sequence"};
    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < lists[k]->size(); ++i) {
            const Block& b = (*lists[k])[i];
            image->Put(p.offsets[k] + BlockSize * int64_t(i), b.bytes.data(), BlockSize,
                       b.defined ? b.loc : top,
                       std::string(blockNames[k]) + " " + std::to_string(i));
        }
}

void Assembler::PlaceSounds(const Placement& p, Image* image) const
{
    int64_t pos = p.offsets[kSamples];
    for (size_t i = 0; i < samples_.size(); ++i) {
        const SoundDef& d = samples_[i];
        if (!d.defined || *d.length <= 1) continue;
        image->Put(pos, d.data.data(), d.data.size(), d.loc, "sample " + std::to_string(i));
        pos += int64_t(d.data.size());
        if (!layout_.packed) {
            image->Put(pos, d.tail, SampleTailSize, d.loc, "sample " + std::to_string(i));
            pos += SampleTailSize;
        }
    }
    pos = p.offsets[kWaveforms];
    for (size_t k = 0; k < waves_.size(); ++k) {
        const SoundDef& d = waves_[k];
        if (!d.defined || d.data.empty()) continue;
        image->Put(pos, d.data.data(), d.data.size(), d.loc, "waveform " + std::to_string(k));
        pos += int64_t(d.data.size());
    }
}

void Assembler::Build(std::vector<uint8_t>* module)
{
    Placement p;
    p.headerSize = isV13_ ? HeaderSizeV13 : HeaderSizeV14;
    SizeFields(p.sizes);
    SoundDataSizes(&p.sampleSize, &p.waveSize);
    RegionOffsets(p, p.offsets);
    p.field36 =
        layout_.field36 ? *layout_.field36 : (isV13_ ? p.sampleSize : p.offsets[kWaveforms]);

    Image image(options_.maxModuleSize);
    const std::vector<uint8_t> header = HeaderBytes(p);
    image.Put(0, header.data(), header.size(), Loc{1, 1}, "the header");
    PlaceBlocks(p, &image);
    PlaceSounds(p, &image);
    for (const Fill& f : layout_.fills)
        image.Put(f.offset, f.bytes.data(), f.bytes.size(), f.loc, "the fill");
    std::vector<uint8_t>& bytes = image.Bytes();
    if (layout_.fileSize) bytes.resize(size_t(*layout_.fileSize), 0);
    module->swap(bytes);
}

}  // namespace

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
        std::stable_sort(errors.begin(), errors.end(), [](const AsmError& x, const AsmError& y) {
            return x.line != y.line ? x.line < y.line : x.col < y.col;
        });
        for (const AsmError& e : errors) diagnostics->errors.push_back(FormatError(fileName, e));
    } catch (const std::bad_alloc&) {
        diagnostics->errors.push_back(fileName + ":1:1: out of memory");
    }
    return false;
}

bool AssembleModuleText(const std::string& text, const std::string& fileName,
                        const AsmOptions& options, std::vector<uint8_t>* module, std::string* error)
{
    module->clear();
    AsmOptions first = options;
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
        if (found->size() > limit) {
            *error = std::to_string(found->size()) + " bytes: " + tooLarge;
            return false;
        }
        *bytes = *found;
        return true;
    };
}
