// The assembler's state while it reads a source: the blocks of bytes it
// collects with the names they leave open, the sounds, the layout, and the
// Assembler whose statements (AsmStatements.cpp), linking of names
// (AsmLink.cpp) and layout (AsmLayout.cpp) make the module; Assembler.cpp
// runs it over the lines. Used only by those files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fcasm/AsmLexer.h"
#include "fcasm/FcAsm.h"
#include "fcasm/FcGen.h"
#include "fcasm/ModuleNames.h"

namespace fcasm_internal {

enum class RefKind { Pattern, FreqSeq, VolSeq, Sound, Label };

inline const char* RefKindName(RefKind kind)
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
inline constexpr const char* kRegionNames[kRegionCount] = {"patterns", "freqseqs", "volseqs", "samples",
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
    // A reference by name at byte pos: checks that t is one and makes its fixup.
    Fixup NameRef(size_t pos, const Token& t, RefKind kind, int64_t maxValue, const char* what);
    // The optional number after a section word (advancing *i past it), else the
    // next free one; either must be below maxCount.
    size_t HeaderNumber(const std::vector<Token>& t, size_t* i, size_t defined, size_t maxCount,
                        const char* kind);
    // The name given to a numbered section.
    const std::string& HeaderName(const Token& t, const char* kind);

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


}  // namespace fcasm_internal
