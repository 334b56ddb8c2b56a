// The assembler's reading of the text: tokens, numbers, note names, names.
#include "fcasm/AsmLexer.h"

#include <algorithm>
#include <cctype>

#include "common/Utf8.h"
#include "fcasm/FcAsm.h"
#include "fcasm/ModuleNames.h"

namespace fcasm_internal {

std::string FormatError(const std::string& fileName, const AsmError& e)
{
    return fileName + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ": " + e.message;
}

void Fail(int line, int col, const std::string& message)
{
    throw AsmError{line, col, message};
}

void Fail(const Loc& loc, const std::string& message)
{
    Fail(loc.line, loc.col, message);
}

std::string Quote(const std::string& s) { return QuoteText(s, 40); }

// Splits one line into tokens: words, "strings" and the separator '|'. A
// word that begins with '#' ends the line as ';' does; *hash (when given) is
// then where it stands, for the one error it gets.
std::vector<Token> Tokenize(const std::string& line, int lineNo, Loc* hash)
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

std::string DidYouMean(const std::string& word, std::initializer_list<const char*> words)
{
    auto lower = [](std::string w) {
        for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
        return w;
    };
    std::string best;
    size_t bestDistance = 3;
    for (const char* k : words) {
        const std::string key = k;
        const size_t d = lower(word) == key ? 0 : EditDistance(lower(word), key);
        const size_t allowed = word.size() <= 3 ? 1 : 2;
        if (d <= allowed && d < bestDistance) {
            best = key;
            bestDistance = d;
        }
    }
    return best.empty() ? std::string() : "; did you mean " + Quote(best) + "?";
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


}  // namespace fcasm_internal
