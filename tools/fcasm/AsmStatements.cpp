// The statements of the text form, section by section: each writes its
// bytes into the block of its section and leaves the names it uses open.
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

// Returns the value at its full width, so the caller's cast to a byte or word is sound only if lo
// and hi fit that type. A number in quotes is text and is refused.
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

// A signed byte takes -128..255, so it can be written either way: -3 and 253 both give 253.
// Without a sign only 0..255 pass.
uint8_t Assembler::Byte8(const Token& t, const char* what, bool isSigned)
{
    return uint8_t(Number(t, isSigned ? -128 : 0, 255, what) & 0xFF);
}

// The token returned lies in t, and t must hold at least one. The error points just behind the
// last word: after "speed" in column 5 it names column 10. A quoted word counts two columns more
// for its quotes.
const Token& Assembler::Need(const std::vector<Token>& t, size_t i, const char* what)
{
    if (i >= t.size()) {
        const Token& last = t.back();
        Fail(last.loc.line, last.loc.col + int(last.text.size()) + (last.quoted ? 2 : 0),
             std::string("missing ") + what + " after " + Quote(last.text));
    }
    return t[i];
}

// Called once a statement has taken all it knows, with i at the first token left over.
void Assembler::NoMore(const std::vector<Token>& t, size_t i)
{
    if (i < t.size()) Fail(t[i].loc, "unexpected " + Quote(t[i].text));
}

// A block has its full size from the start and used marks the next byte to write. The vector does
// not grow, so a program that is too long ends in an error and leaves its neighbours alone.
void Assembler::Emit(Block* b, uint8_t value, const Loc& loc, const char* what)
{
    if (b->used >= b->bytes.size())
        Fail(loc,
             std::string(what) + " is longer than " + std::to_string(b->bytes.size()) + " bytes");
    b->bytes[b->used++] = value;
}

// Appends one byte that refers to something. A number and a built-in wave such as w3 are known at
// once; a name gets a zero byte and a fixup for Resolve. maxValue limits names only, since a
// number may be any byte 0..255.
void Assembler::EmitRef(Block* b, const Token& t, RefKind kind, int64_t maxValue, const char* what)
{
    // Only the two kinds of sequence append through here, so the section tells which one to name
    // in an error.
    const char* blockWhat = section_ == Section::VolSeq ? "volume sequence" : "frequency sequence";
    int64_t v;
    if (!t.quoted && ParseNumber(t.text, &v)) {
        Emit(b, Byte8(t, what, false), t.loc, blockWhat);
        return;
    }
    if (kind == RefKind::Sound && ParseWaveRef(t.text, &v)) {
        // How many waves can be selected depends on the version of the module.
        int64_t top = SelectableWaveCount(!isV13_) - 1;
        if (v > top)
            Fail(t.loc, "waveform " + std::to_string(v) + " cannot be selected (w0..w" +
                            std::to_string(top) + ")");
        Emit(b, uint8_t(FirstWaveSound + v), t.loc, blockWhat);
        return;
    }
    // The position is taken before Emit moves used on. The fixup is added after Emit, so a block
    // that is full gets none pointing past its end.
    Fixup f = NameRef(b->used, t, kind, maxValue, what);
    Emit(b, 0, t.loc, blockWhat);
    b->fixups.push_back(f);
}

// Checks only the form of the name, not that it exists, which is not known until the end. A mark
// is accepted just where a label is. orMask stays 0; WriteRows sets it for instruments.
Fixup Assembler::NameRef(size_t pos, const Token& t, RefKind kind, int64_t maxValue,
                         const char* what)
{
    if (t.quoted || !(IsName(t.text) || (kind == RefKind::Label && IsMark(t.text))))
        Fail(t.loc, std::string("expected ") + what + ", found " + Quote(t.text) +
                        (t.quoted ? "" : NotANameBecause(t.text)));
    Fixup f;
    f.pos = pos;
    f.kind = kind;
    f.name = t.text;
    f.loc = t.loc;
    f.maxValue = maxValue;
    return f;
}

// Here defined is the length of the list, gaps included, so numbers can only rise. With 4 blocks
// in the list 'pattern 6' is taken and leaves 4 and 5 undefined, while a header without a number
// gets 4.
size_t Assembler::HeaderNumber(const std::vector<Token>& t, size_t* i, size_t defined,
                               size_t maxCount, const char* kind)
{
    size_t number = defined;
    int64_t v;
    if (*i < t.size() && !t[*i].quoted && ParseNumber(t[*i].text, &v)) {
        v = Number(t[*i], 0, int64_t(maxCount) - 1, kind);
        if (size_t(v) < defined)
            Fail(t[*i].loc, std::string(kind) + " " + std::to_string(v) +
                                " is already defined; the next free number is " +
                                std::to_string(defined));
        number = size_t(v);
        // Moved on only when a number was there, so the caller finds the name at *i in both cases.
        ++*i;
    }
    // A written number has been held below maxCount already; this catches the next free number
    // when the list is full.
    if (number >= maxCount)
        Fail(t[0].loc,
             std::string("too many: at most ") + std::to_string(maxCount) + " " + kind + "s");
    return number;
}

// Returns a reference into the token, so a caller that keeps the name must copy it, as NewBlock
// and NewSound do.
const std::string& Assembler::HeaderName(const Token& t, const char* kind)
{
    if (t.quoted || !IsName(t.text))
        Fail(t.loc, std::string("expected a name for the ") + kind + ", found " + Quote(t.text) +
                        (t.quoted ? "" : NotANameBecause(t.text)));
    return t.text;
}

// Opens a numbered section: reads its number and optional name, extends the list and returns the
// new block. It reads section_, which the caller must have set before.
Block* Assembler::NewBlock(std::vector<Block>* list, const std::vector<Token>& t, size_t maxCount,
                           std::map<std::string, size_t>* names, const char* kind)
{
    size_t i = 1;
    const size_t number = HeaderNumber(t, &i, list->size(), maxCount, kind);
    std::string name;
    // Items may follow on the header line of a volume sequence. In 'volseq speed 2' the keyword
    // starts the items and is not taken as a name.
    if (i < t.size() && (section_ != Section::VolSeq || !IsKeyword(t[i].text))) {
        name = HeaderName(t[i], kind);
        if (names->count(name))
            Fail(t[i].loc, std::string(kind) + " " + Quote(name) + " is already defined");
        (*names)[name] = number;
        ++i;
    }
    // Growing the list can move its blocks, so a Block pointer from an earlier call must not be
    // used after this.
    list->resize(number + 1);
    // Blocks skipped by a higher number get their zero bytes too, but stay undefined. Blocks
    // already filled are not empty and keep their contents.
    for (Block& b : *list)
        if (b.bytes.empty()) b.bytes.assign(BlockSize, 0);
    Block* b = &(*list)[number];
    b->defined = true;
    b->loc = t[0].loc;
    b->name = name;
    if (section_ != Section::VolSeq) NoMore(t, i);
    // StartSection goes on from this token with the items of a volume sequence.
    headerEnd_ = i;
    return b;
}

// Like NewBlock, but for sounds, whose data have no fixed size. The pointer returned is good only
// until the list grows again.
SoundDef* Assembler::NewSound(const std::vector<Token>& t, bool isWave)
{
    std::vector<SoundDef>* list = isWave ? &waves_ : &samples_;
    const size_t maxCount = isWave ? ModuleWaveCount : SampleCount;
    const char* kind = isWave ? "waveform" : "sample";
    size_t i = 1;
    const size_t number = HeaderNumber(t, &i, list->size(), maxCount, kind);
    std::string name;
    if (i < t.size()) {
        name = HeaderName(t[i], kind);
        // Samples and waveforms share one table of names, because a sequence selects both by one
        // sound number. A name may therefore be used only once across the two.
        if (soundNames_.count(name)) Fail(t[i].loc, "sound " + Quote(name) + " is already defined");
        // Waveform 2 is stored as FirstWaveSound + 2. KindOfName later tells the two kinds apart
        // by that bound.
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

// Sets a byte at a fixed place and leaves used alone, unlike EmitRef, which appends. Here a number
// is held to maxValue too. For a name the byte keeps its old value until Resolve replaces it.
void Assembler::SetRef(Block* b, size_t pos, const Token& t, RefKind kind, int64_t maxValue,
                       const char* what)
{
    int64_t v;
    if (!t.quoted && ParseNumber(t.text, &v)) {
        b->bytes[pos] = uint8_t(Number(t, 0, maxValue, what));
        return;
    }
    b->fixups.push_back(NameRef(pos, t, kind, maxValue, what));
}

// Switches the state to the new section. The statements that follow write through current_ or
// currentSound_, so those must point at the new block before the next line is read.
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
        // These belong to one pattern; left over from the one before, they would upset its row
        // count and the checks in EndSection.
        rows_ = 0;
        lastRowEnd_ = false;
        portaCarry_ = false;
    } else if (w == "freqseq") {
        section_ = Section::FreqSeq;
        current_ = NewBlock(&freqSeqs_, t, MaxBlocks, &freqNames_, "frequency sequence");
    } else if (w == "volseq") {
        // Set before NewBlock, which looks at section_ to allow items behind the header.
        section_ = Section::VolSeq;
        current_ = NewBlock(&volSeqs_, t, MaxBlocks, &volNames_, "volume sequence");
        current_->bytes[VolumeSpeedAt] = 1;  // speed 1 unless given
        // The bytes before VolumeProgramAt are the header, which VolItems sets by position. The
        // program is appended from here on, so labels in it count from the start of the block and
        // not of the program.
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
        // 'names' has no other form than 'names raw'; the word must follow, unquoted.
        const Token& r = Need(t, 1, "'raw'");
        if (r.quoted || r.text != "raw")
            Fail(r.loc, "expected 'names raw' (a names block given as its bytes), found " +
                            Quote(r.text));
        NoMore(t, 2);
        haveRawNames_ = true;
        rawNamesLoc_ = t[0].loc;
        section_ = Section::Names;
    } else {
        // Reached for any word not handled above, so the caller must pass section keywords only.
        if (haveLayout_) Fail(t[0].loc, "a module has at most one 'layout' section");
        haveLayout_ = true;
        layout_.present = true;
        section_ = Section::Layout;
        NoMore(t, 1);
    }
}

// Closes the section and checks what only its end can show. Errors go through Report and not Fail,
// so the state below is normally cleared all the same.
void Assembler::EndSection()
{
    if (section_ == Section::Pattern) {
        // A missing value row is the more exact fault, so the short pattern is not reported on top
        // of it. A pattern whose last row is 'end' may have fewer than 32 rows; the rest stay
        // zero, the same bytes as '---' without items.
        if (portaCarry_)
            Report({portaLoc_.line, portaLoc_.col,
                    "the row after 'porta' is missing; it carries the portamento value"});
        else if (rows_ < PatternRows && !lastRowEnd_)
            Report({sectionLoc_.line, sectionLoc_.col,
                    "the pattern has " + std::to_string(rows_) + (rows_ == 1 ? " row" : " rows") +
                        "; write 32 rows or end it with 'end'"});
    }
    section_ = Section::None;
    // Cleared because the next section may extend the list and move what these point at.
    current_ = nullptr;
    currentSound_ = nullptr;
}

// Reads one entry: four voices divided by '|', each a pattern with up to two transposes, and then
// an optional speed. The entry is built apart and added at the very end, so a faulty line leaves
// no half entry behind.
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
        // Caught here because '|' or 'speed' would otherwise be complained about as a bad pattern
        // name, though the fault is a voice left blank.
        if (!p.quoted && (p.text == "|" || p.text == "speed"))
            Fail(p.loc, "expected a pattern for voice " + std::to_string(voice) + ", found " +
                            Quote(p.text));
        // In an entry used is no count of bytes: it holds the place where the current voice
        // begins.
        e.used = size_t(voice) * SequenceVoiceSize;
        e.itemLocs.push_back(p.loc);
        int64_t v;
        if (!p.quoted && p.text == "empty") {
            // 32 empty rows: a pattern number the source does not define,
            // 255 (which no module can define) unless given.
            ++i;
            int64_t number = EmptyPatternNumber;
            // A number right after 'empty' is always the pattern number, never a transpose. To
            // transpose an empty voice, the pattern number has to be written first: in 'empty 200
            // 3' the 3 is the note transpose.
            if (i < t.size() && !t[i].quoted && ParseNumber(t[i].text, &v)) {
                number = Number(t[i], 0, 255, "pattern number");
                // Only a number that was written is checked later against the defined patterns.
                emptyRefs_.push_back({number, t[i].loc});
                ++i;
            }
            e.bytes[e.used] = uint8_t(number);
        } else if (!p.quoted && ParseNumber(p.text, &v)) {
            e.bytes[e.used] = uint8_t(Number(p, 0, 255, "pattern number"));
            // Kept for CheckPatternNumbers, since the pattern may be defined further down. v is
            // the same number that was just written.
            patternNumberRefs_.push_back({v, p.loc});
            ++i;
        } else {
            // A name becomes a fixup of the entry and moves into entries_ with it.
            SetRef(&e, e.used, p, RefKind::Pattern, 255, "a pattern name or number");
            ++i;
        }
        // The first number is the note transpose and the second the sound transpose, so the second
        // cannot be given alone. Where '|' or 'speed' comes early, the bytes stay 0.
        for (int k = 0; k < 2; ++k) {
            if (i < t.size() && !(t[i].text == "|" || t[i].text == "speed")) {
                int64_t number;
                // A word that is no number gets a message listing what may stand here; a quoted
                // string is left to Byte8, which refuses it too.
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
                // Stored as a signed byte, so a transpose of -1 is written as 255.
                e.bytes[size_t(voice) * SequenceVoiceSize + 1 + size_t(k)] =
                    Byte8(t[i], k == 0 ? "note transpose" : "sound transpose", true);
                ++i;
            }
        }
    }
    // Without 'speed' the byte stays 0.
    if (i < t.size() && !t[i].quoted && t[i].text == "speed") {
        e.speedLoc = t[i].loc;
        e.bytes[SequenceSpeedAt] = uint8_t(Number(Need(t, i + 1, "the speed"), 0, 255, "speed"));
        i += 2;
    }
    NoMore(t, i);
    entries_.push_back(std::move(e));
}

// Reads and checks the whole row before WriteRows touches the block, so a row at fault writes
// nothing and does not count.
void Assembler::PatternRow(const std::vector<Token>& t)
{
    const Token& n = t[0];
    if (rows_ >= PatternRows) Fail(n.loc, "a pattern has at most 32 rows");
    // The row after 'porta' is not a normal row, so its text must not reach RowNote.
    if (portaCarry_) {
        PortamentoValueRow(t);
        return;
    }
    const uint8_t note = RowNote(n);
    const RowItems row = ReadRowItems(t);
    CheckRowPlace(row, n);
    // Only collected here, because the warning names instrument 0, which may not be defined yet.
    // Rows that start no note, the end row and rows with 'info' are left out.
    if ((note & NoteMask) != 0 && note != PatternEndMark && !row.haveInstrument)
        noInstrument_.push_back({n.loc, n.text});
    WriteRows(note, row, n.loc);
}

// Writes the second half of a 'porta'. After 'C-3 4 porta 2' the next row must be a bare '---' and
// becomes the bytes 0 and 2. Items are refused because the info byte, where they would go, is
// taken by the value.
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
    // The wide range lets nearly any number through to the messages below, which explain the limit
    // better than a bare range error.
    const int64_t v = Number(t, -0x80000000ll, 0xFFFFFFFFll, "portamento value");
    if (v >= 0 && v <= 31) return uint8_t(v);
    // -5 becomes 37, a fall of 37 - 32 = 5, and -31 becomes 63.
    if (v >= -31 && v <= -1) return uint8_t(32 - v);
    const std::string fits =
        "the value is kept in the next row's info byte, whose top two bits are that row's "
        "portamento flags, so only -31..31 can be written (0..31 raise the pitch by that much a "
        "step, -1..-31 lower it)";
    // Someone who writes the stored byte itself, such as 37, is told to write 'porta -5'.
    if (v >= 32 && v <= 63)
        Fail(t.loc, "portamento value " + t.text + " is kept as a fall of " +
                        std::to_string(v - 32) + ": write porta " +
                        (v == 32 ? std::string("0") : "-" + std::to_string(v - 32)) + "; " +
                        fits);
    Fail(t.loc, "portamento value " + t.text + " does not fit: " + fits);
}

// Gives the note byte of a row. Names are held to bytes that do start a note, while a plain number
// passes unchanged as any byte 0..255, so it can reach the values the names refuse.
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
        // The end mark lies within the range of note names, so by its name this note would
        // silently end the pattern.
        if (index == PatternEndMark) Fail(n.loc, "note 73 (C#6) is the end mark; write 'end'");
        if (index > NoteMask) Fail(n.loc, "note " + n.text + " is above 127");
        return uint8_t(index);
    }
    if (ParseNumber(n.text, &v)) return Byte8(n, "note byte", false);
    // Separates a note in another spelling, which gets a hint, from a word that is no note at all.
    const std::string as = NoteSpelledAs(n.text);
    if (!as.empty()) Fail(n.loc, "unknown note " + Quote(n.text) + OtherNoteSpelling(n.text));
    Fail(n.loc,
         "expected a row (a note like C-3, '---', 'end' or a note byte), found " + Quote(n.text));
}

// Takes '* 8' as two words or '*8' as one and moves *i past what it read.
int64_t Assembler::RowCount(const std::vector<Token>& t, size_t* i)
{
    const Token& a = t[*i];
    if (a.text.size() == 1) {
        *i += 2;
        // *i is already past the number, hence the - 1.
        return Number(Need(t, *i - 1, "the row count"), 1, PatternRows, "row count");
    }
    // The copy drops the '*' and moves one column on, so an error points at the digits.
    Token c = a;  // "*N" in one word
    c.text = a.text.substr(1);
    c.loc.col += 1;
    *i += 1;
    return Number(c, 1, PatternRows, "row count");
}

// Collects the items behind the note without writing anything. They may come in any order, except
// that the row count must be last.
Assembler::RowItems Assembler::ReadRowItems(const std::vector<Token>& t)
{
    RowItems row;
    // Stands until an instrument is found, so a warning about a row without one points at its
    // note.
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
            // 'porta V' switches the portamento on by itself, so 'portaon' beside it would say the
            // same thing twice.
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
            // Catches 'info' after other items. The test at the end of the loop catches flags that
            // follow 'info'.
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
                // pos and orMask stay open: the row's place is not known here, and flags may still
                // follow the name. WriteRows fills in both.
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
    // For an instrument given by name inst is still 0, so the byte holds the flags alone until the
    // fixup puts the number in. With 'info' the byte stays just as written.
    if (!haveInfo) row.info = uint8_t(inst | row.flags);
    return row;
}

// Refuses what a row may not do at its place in the pattern. It must run before WriteRows, which
// indexes the block by rows_ without a check of its own.
void Assembler::CheckRowPlace(const RowItems& row, const Token&)
{
    // Each 'porta' needs a value row of its own behind it, and repeated rows would leave no place
    // for one.
    if (row.porta && row.haveRepeat) Fail(row.repeatLoc, "a row with 'porta' cannot be repeated");
    if (row.porta && rows_ == PatternRows - 1)
        Fail(row.portaLoc,
             "'porta' is not possible on the 32nd row (its value would be the first "
             "row of the next pattern); use 'portaon'");
    // After 30 rows, '*4' makes 34 and the message proposes '*2'. Without a count repeat is 1 and
    // PatternRow has made sure of one free row, so repeatLoc is set whenever this fails.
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

// Writes the row as often as its count says, two bytes each time: the note, then the info byte.
void Assembler::WriteRows(uint8_t note, const RowItems& row, const Loc& noteLoc)
{
    Block* b = current_;
    // Gives all 32 rows a location at the first row written. Those never set, such as the value
    // row of a 'porta', keep the place of the pattern's header. Later calls change nothing here.
    b->itemLocs.resize(PatternRows, b->loc);
    b->noteLocs.resize(PatternRows, b->loc);
    for (int64_t r = 0; r < row.repeat; ++r) {
        b->itemLocs[size_t(rows_)] = row.instLoc;
        b->noteLocs[size_t(rows_)] = noteLoc;
        b->bytes[size_t(rows_) * RowSize] = note;
        b->bytes[size_t(rows_) * RowSize + 1] = row.info;
        // Each repeated row needs its own fixup, because each has its own info byte to fill.
        if (row.instFix) {
            Fixup f = *row.instFix;
            f.pos = size_t(rows_) * RowSize + 1;
            f.orMask = row.flags;
            b->fixups.push_back(f);
        }
        ++rows_;
    }
    lastRowEnd_ = note == PatternEndMark;
    // The next call of PatternRow goes to PortamentoValueRow. CheckRowPlace has made sure that
    // such a row still fits.
    if (row.porta) {
        portaCarry_ = true;
        portaValue_ = row.portaValue;
        portaLoc_ = row.portaLoc;
    }
}

// Binds the name to the position of the next byte to be written, counted from the start of the
// block. A 'loop' to it may stand before or after, since the byte is filled in by Resolve.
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

// Turns items into bytes one after another: a command byte, then its arguments. Items before a
// faulty one on the same line have already been written when Fail throws.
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
            // The limit applies to sounds given by name; EmitRef lets a plain number be any byte.
            EmitRef(b, Need(t, i + 1, "a sound"), RefKind::Sound, SoundNumberCount - 1, "a sound");
            i += 2;
        } else if (w == "vibrato") {
            Emit(b, FreqVibrato, a.loc, what);
            const Token& s = Need(t, i + 1, "the vibrato speed");
            Emit(b, Byte8(s, "vibrato speed", false), s.loc, what);
            const Token& d = Need(t, i + 2, "the vibrato depth");
            // Read as signed, so a depth of -1 is stored as 255.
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
            // 'stop' always takes three bytes, its command and two zeros. This counts towards the
            // block's size and the position of later labels.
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
            // A note name is a fixed pitch, marked by FixedPitch; signed numbers below are
            // relative ones.
            Emit(b, uint8_t(FixedPitch | index), a.loc, what);
            ++i;
        } else if (ParseNumber(w, &v)) {
            // The sign chooses the meaning. A relative pitch has seven bits, so -5 is written as
            // 128 - 5 = 123 and -127 as 1. '-0' has to be handled apart, as 128 would no longer
            // fit in them. '+5' is written as 5.
            if (w[0] == '-') {
                if (v < -127) Fail(a.loc, "relative pitch " + w + " is out of range -127..127");
                Emit(b, uint8_t(v == 0 ? 0 : 128 + v), a.loc, what);
            } else if (w[0] == '+') {
                Emit(b, uint8_t(Number(a, 0, 127, "relative pitch")), a.loc, what);
            } else {
                // Without a sign the number is the byte itself, 0..255, so it can also spell a
                // command or its argument.
                Emit(b, uint8_t(Number(a, 0, 255, "byte")), a.loc, what);
            }
            ++i;
        } else {
            Fail(a.loc, "unknown item in a frequency sequence: " + Quote(w) +
                            DidYouMean(w, {"sound", "change", "vibrato", "bend", "wait", "stop",
                                           "goto", "loop", "end"}) +
                            OtherNoteSpelling(w));
        }
    }
}

// Handles two sorts of items. speed, freq, vibrato and delay set header bytes at fixed places and
// may come at any point. The rest are program bytes, appended in the order they are written.
void Assembler::VolItems(const std::vector<Token>& t, size_t first)
{
    Block* b = current_;
    const char* what = "volume sequence";
    for (size_t i = first; i < t.size();) {
        const Token& a = t[i];
        if (a.quoted) Fail(a.loc, "unexpected string in a volume sequence");
        const std::string& w = a.text;
        int64_t v;
        // The four header items count over the whole section, not just one line; StartSection
        // clears the marks. The index is 0 for speed, 1 for freq, 2 for vibrato and 3 for delay.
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
            // SetRef and not EmitRef, since this byte lies in the header and must not move the
            // program on.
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
            // The whole byte range is accepted, so a number can also spell a command of the
            // program.
            Emit(b, uint8_t(Number(a, 0, 255, "volume")), a.loc, what);
            ++i;
        } else {
            Fail(a.loc, "unknown item in a volume sequence: " + Quote(w) +
                            DidYouMean(w, {"speed", "freq", "vibrato", "delay", "sustain",
                                           "slide", "loop", "end"}));
        }
    }
}

// Only notes down what the section says. Files are read and shapes generated later by FinishSound,
// when the length, the loop and the data are all known in whatever order they came.
void Assembler::SoundStatement(const std::vector<Token>& t, bool isWave)
{
    SoundDef* d = currentSound_;
    const Token& a = t[0];
    const std::string& w = a.text;
    const size_t maxData = isWave ? kMaxWaveData : kMaxDataFile;
    if (a.quoted) Fail(a.loc, "unexpected string");
    // Several 'data' lines add up to one sound; any other second source is an error. With more
    // than one line, later messages point at the last.
    auto setSource = [&](SoundDef::Source s) {
        if (d->source != SoundDef::Source::None && !(d->source == s && s == SoundDef::Source::Data))
            Fail(a.loc, "the sound data are given twice (use one of file, data, gen)");
        d->source = s;
        d->sourceLoc = a.loc;
    };
    if (w == "length") {
        if (d->length) Fail(a.loc, "'length' is given twice");
        // In words, as is the loop length below; the loop start is in bytes.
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
        // Moved from the word 'file' to the name, so that errors on reading point at the name.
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
            // Also stops 'rate keep', so a waveform reaches ReadSoundFile without a rate of any
            // kind.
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
                // NoteRate gives 0 for a note without a pitch of its own. Stored as a rate, that 0
                // would reach the decoder.
                if (NoteRate(note) == 0)
                    Fail(n.loc, "note " + n.text +
                                    " does not play at a pitch of its own: the period table "
                                    "plays C-0..B-3 as written (notes 48..59 all sound as B-3)");
                // From here on 'for NOTE' is the same as 'rate N' with the rate of that note.
                d->rate = int64_t(NoteRate(note));
            }
            d->rateLoc = k.loc;
            i += 2;
        }
        // Tested after the loop because 'raw' and the rate may come in either order.
        if (d->raw && (d->rate || d->rateKeep))
            Fail(d->rateLoc, "a raw file has no rate of its own: its bytes are the points");
    } else if (w == "data") {
        setSource(SoundDef::Source::Data);
        for (size_t i = 1; i < t.size(); ++i) {
            uint8_t byte;
            if (t[i].quoted || !ParseHexByte(t[i].text, &byte))
                Fail(t[i].loc, "expected a hex byte like 00 or 7F, found " + Quote(t[i].text));
            // Tested before each byte is added, so the data never grow past the limit.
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
                        ": " + Quote(w) +
                        (isWave ? DidYouMean(w, {"length", "file", "data", "gen"})
                                : DidYouMean(w, {"length", "loop", "tail", "file", "data", "gen"})));
    }
}

// Reads a shape and then pairs of key and value. The sound itself is made in FinishSound, once the
// length is known.
void Assembler::GenStatement(const std::vector<Token>& t, SoundDef* d)
{
    const Token& s = Need(t, 1, "a shape");
    struct ShapeInfo {
        const char* name;
        GenShape shape;
        const char* keys;
    };
    // The keys are framed by spaces so that only whole words match: 'snare' takes 'tone', and ' to
    // ' is not found in it. A new entry must keep the space at both ends.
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
    // Starts from the defaults, so a parameter that is not written keeps its default value.
    g = GenParams();
    g.shape = info->shape;
    std::vector<std::string> seen;
    // Steps over a key and its value at once; a key at the end of the line fails in Need.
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
        // The key has passed the table, so the last else can only mean 'tone'. A key added to the
        // table needs a branch here too, or its value would end up in tone.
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

// Stores layout wishes without testing them against the module, whose sizes are not known yet.
// Each value is optional, and one that is not written stays empty, which differs from a written 0.
void Assembler::LayoutStatement(const std::vector<Token>& t)
{
    const Token& a = t[0];
    const std::string& w = a.text;
    if (a.quoted) Fail(a.loc, "unexpected string");
    if (w == "offset") {
        const Token& r = Need(t, 1, "a block (patterns, freqseqs, volseqs, samples, waveforms)");
        int region = -1;
        // The index found is used as a Region, so kRegionNames must keep the order of that enum.
        for (int k = 0; k < kRegionCount; ++k)
            if (r.text == kRegionNames[k]) region = k;
        if (region < 0 || r.quoted)
            Fail(r.loc, "unknown block " + Quote(r.text) +
                            " (patterns, freqseqs, volseqs, samples, waveforms)");
        if (region == kWaveforms && isV13_) Fail(r.loc, "a 1.3 module has no waveform block");
        if (layout_.offset[region]) Fail(a.loc, "the offset of " + r.text + " is given twice");
        // The range covers 32-bit values written with or without a sign; HeaderValue then brings
        // both forms to the one that is stored.
        layout_.offset[region] =
            HeaderValue(Number(Need(t, 2, "the offset"), -0x80000000ll, 0xFFFFFFFFll, "offset"));
        layout_.offsetLoc[region] = a.loc;
        NoMore(t, 3);
    } else if (w == "size") {
        // This order is that of Layout::size and differs from the regions: the sequence is added,
        // and samples and waveforms are missing.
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
        // The one setting here that may be repeated, as a second 'packed' changes nothing.
        layout_.packed = true;
        NoMore(t, 1);
    } else if (w == "fill") {
        Fill f;
        f.loc = a.loc;
        f.offset = Number(Need(t, 1, "the offset"), 0, int64_t(options_.maxModuleSize), "offset");
        // Called for its check alone: a 'fill' needs at least one byte.
        Need(t, 2, "hex bytes");
        for (size_t i = 2; i < t.size(); ++i) {
            uint8_t byte;
            if (t[i].quoted || !ParseHexByte(t[i].text, &byte))
                Fail(t[i].loc, "expected a hex byte like 00 or 7F, found " + Quote(t[i].text));
            f.bytes.push_back(byte);
        }
        // There may be many fills. They are kept in source order, and one with a bad byte is not
        // kept at all.
        layout_.fills.push_back(std::move(f));
    } else if (w == "filesize") {
        if (layout_.fileSize) Fail(a.loc, "'filesize' is given twice");
        layout_.fileSize =
            Number(Need(t, 1, "the size"), 0, int64_t(options_.maxModuleSize), "filesize");
        layout_.fileSizeLoc = a.loc;
        NoMore(t, 2);
    } else {
        Fail(a.loc, "unknown statement in the layout: " + Quote(w) +
                        DidYouMean(w, {"offset", "size", "field36", "packed", "fill", "filesize"}));
    }
}

// Collects the block over as many 'data' lines as the source has. Only the size is watched here;
// the framing can be judged just once all bytes are in, by CheckRawNames.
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

}  // namespace fcasm_internal
