// Reader of the text-art picture sources; see ArtSource.h for the language.
#include "gifenc/ArtSource.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

namespace {

// One fixed point of a ramp; ReadRamp has rounded its colour to 4-bit steps before storing it.
struct RampStop {
    int row;  // 0..65535
    ArtColour colour;
};

// How a symbol paints: a fixed colour, or a ramp over the rows.
struct Ink {
    bool isRamp = false;
    ArtColour colour{0, 0, 0};
    std::vector<RampStop> stops;  // rows strictly increasing
};

// Reads a source in one pass and draws as it goes. Run takes a line and Statement passes it to the
// reader for its keyword; glyph and art then pull their block through ReadBlockLine, which moves
// the same `next`. Drawing lands in canvas and painted, which Finish turns into palette indices.
// Statements act in source order: an ink must be defined before a row uses it, and an effect works
// on what is painted so far. The first failure ends the run, so fields half set by a failed
// statement are not used again.
struct Reader {
    std::string name;                // the source's name, for messages
    std::vector<std::string> lines;  // the source, split at line feeds
    size_t next = 0;                 // 0..lines.size(): index of the next line to read
    int lineNumber = 0;              // 1..lines.size(): the line being read, for messages
    std::string error;               // "NAME:LINE: what" once something failed

    int width = 0, height = 0;  // 1..65535 each once 'picture' is read
    bool haveBackground = false;
    ArtColour background{0, 0, 0};                       // every channel 0..15
    std::map<char, Ink> inks;                            // symbol -> how it paints
    int cellWidth = 0, cellHeight = 0, cellsPerRow = 0;  // 0 until 'cells'
    int glyphWidth = 0, glyphHeight = 0;                 // 0 until 'glyphsize'
    std::string order;                                   // cell i belongs to order[i]
    // Read only to refuse a second glyph for the same character.
    std::vector<bool> glyphDone;                         // one per character of order
    int scale = 1;                                       // 1..64: pixels per symbol in art blocks

    // An entry counts only where painted is true; elsewhere Finish gives the pixel the background.
    std::vector<ArtColour> canvas;  // width * height
    std::vector<bool> painted;      // width * height; false: background

    std::string keyword;  // the statement being read, for messages

    // Returns false so that a caller can set the message and stop in one statement.
    bool Fail(const std::string& what)
    {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    bool Run(ArtPicture* picture);
    bool Statement(const std::string& line);
    bool ColourArgument(std::istringstream& args, ArtColour* colour, const char* what);
    bool NoMoreArguments(std::istringstream& args);
    bool ReadSymbol(std::istringstream& args, char* symbol);

    // One per statement; each reads the rest of its line (and its block).
    bool ReadPicture(std::istringstream& args);
    bool ReadBackground(std::istringstream& args);
    bool ReadColour(std::istringstream& args);
    bool ReadRamp(std::istringstream& args);
    bool ReadCells(std::istringstream& args);
    bool ReadGlyphSize(std::istringstream& args);
    bool ReadOrder(const std::string& line);
    bool ReadGlyph(const std::string& line);
    bool ReadScale(std::istringstream& args);
    bool ReadArt(std::istringstream& args);
    bool ReadBevel(std::istringstream& args);
    bool ReadOutline(std::istringstream& args);
    bool ReadShadow(std::istringstream& args);

    bool ReadBlockLine(std::string* line);
    bool Paint(const std::string& row, int x, int y, int pixelSize, int rampRow0);
    void Bevel(ArtColour light, ArtColour dark);
    void Outline(ArtColour colour);
    void Shadow(int dx, int dy, ArtColour colour);
    bool Finish(ArtPicture* picture);
};

// Removes a comment that begins outside a quoted string, and trailing blanks.
std::string StripLine(const std::string& line)
{
    // The quote state matters to 'order': in "A;B" the semicolon is kept, and a blank before the
    // closing quote is not a trailing one.
    std::string out;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) break;
        out += c;
    }
    // The '\r' goes as well, so lines ended by CR LF read the same.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r'))
        out.pop_back();
    return out;
}

bool ParseColour(const std::string& text, ArtColour* colour)
{
    // strtoul alone would also take signs, leading blanks, 0x or a shorter text, so length and
    // digits are checked first.
    if (text.size() != 6) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    // The casts keep the low 8 bits: FF8000 gives 255, 128 and 0.
    colour->r = static_cast<uint8_t>(v >> 16);
    colour->g = static_cast<uint8_t>(v >> 8);
    colour->b = static_cast<uint8_t>(v);
    return true;
}

bool ParseInt(const std::string& text, int low, int high, int* value)
{
    // At most six characters keep atoi within an int. A plus sign is refused, and *value changes
    // only on success.
    if (text.empty() || text.size() > 6) return false;
    size_t start = (text[0] == '-') ? 1 : 0;
    if (start == text.size()) return false;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    int v = std::atoi(text.c_str());
    if (v < low || v > high) return false;
    *value = v;
    return true;
}

// All channels below 0x10: the decoder turns such a colour into 0.
bool DecodesTransparent(ArtColour c) { return c.r < 0x10 && c.g < 0x10 && c.b < 0x10; }

std::string ColourText(ArtColour c)
{
    // Room for the six digits and the closing null.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// Rounds a channel to the nearest multiple of 0x11 (a 4-bit step).
uint8_t RoundToStep(double v)
{
    // Adding 0.5 before the cut rounds to the nearest step: 25 gives 1.97, so step 1 and 17; 26
    // gives 2.03, so step 2 and 34.
    int step = static_cast<int>(v / 17.0 + 0.5);
    if (step < 0) step = 0;
    if (step > 15) step = 15;
    return static_cast<uint8_t>(step * 17);
}

// Blends linearly between the two stops around the row and holds the end colours beyond them. With
// stops 0:FF0000 and 10:0000FF, row 5 gives 127.5 in red and blue, which rounds to 880088. The ink
// must have at least one stop, as ReadRamp ensures.
ArtColour RampColour(const Ink& ink, int row)
{
    const std::vector<RampStop>& s = ink.stops;
    if (row <= s.front().row) return s.front().colour;
    if (row >= s.back().row) return s.back().colour;
    // The row now lies strictly between the first and last stop, so the search ends in range, and
    // the increasing rows keep the divisor below from being 0.
    size_t k = 1;
    while (s[k].row < row) ++k;
    const RampStop& a = s[k - 1];
    const RampStop& b = s[k];
    double t = static_cast<double>(row - a.row) / (b.row - a.row);
    // No blend becomes transparent: each stop has a channel of at least 0x11, one of the weights t
    // and 1 - t is a half or more, and 8.5 already rounds up to 0x11.
    return ArtColour{RoundToStep(a.colour.r + (b.colour.r - a.colour.r) * t),
                     RoundToStep(a.colour.g + (b.colour.g - a.colour.g) * t),
                     RoundToStep(a.colour.b + (b.colour.b - a.colour.b) * t)};
}

// Gives glyph and art their next line; false means that the source has ended. A blank or comment
// line comes back as an empty string and still counts as a line of the block.
bool Reader::ReadBlockLine(std::string* line)
{
    if (next >= lines.size()) return false;
    // An error inside a block thus names the block's own line, not that of its statement.
    lineNumber = static_cast<int>(next) + 1;
    *line = StripLine(lines[next++]);
    // Block lines may be indented.
    size_t start = line->find_first_not_of(" \t");
    *line = (start == std::string::npos) ? std::string() : line->substr(start);
    return true;
}

// Paints one line of symbols with its top-left symbol at pixel (x, y).
// rampRow0 is the row that ramps count as 0.
bool Reader::Paint(const std::string& row, int x, int y, int pixelSize, int rampRow0)
{
    for (size_t i = 0; i < row.size(); ++i) {
        char symbol = row[i];
        // A '.' leaves the pixel as it was. It is skipped before the bounds test, so dots may run
        // past the picture's edge.
        if (symbol == '.') continue;
        auto it = inks.find(symbol);
        if (it == inks.end())
            return Fail(std::string("the symbol '") + symbol + "' has no colour or ramp");
        // Each symbol fills a square: at pixelSize 3, the symbol with i = 2 in a row drawn at x =
        // 10 covers pixels 16 to 18.
        for (int dy = 0; dy < pixelSize; ++dy) {
            for (int dx = 0; dx < pixelSize; ++dx) {
                int px = x + static_cast<int>(i) * pixelSize + dx;
                int py = y + dy;
                if (px < 0 || px >= width || py < 0 || py >= height)
                    return Fail("the drawing runs outside the " + std::to_string(width) + " x " +
                                std::to_string(height) + " picture");
                const Ink& ink = it->second;
                size_t at = static_cast<size_t>(py) * width + px;
                // A ramp is taken per pixel row, so an enlarged symbol can change colour within
                // its square.
                canvas[at] = ink.isRamp ? RampColour(ink, py - rampRow0) : ink.colour;
                painted[at] = true;
            }
        }
    }
    return true;
}

// glyph X, then the glyph's lines.
bool Reader::ReadGlyph(const std::string& line)
{
    // The character is cut from the raw line, since reading it from a stream would skip blanks.
    // Exactly one blank separates it from the keyword; a second would become part of rest and make
    // it too long.
    size_t at = line.find("glyph") + 5;
    if (at >= line.size() || (line[at] != ' ' && line[at] != '\t'))
        return Fail("'glyph' takes one character");
    const std::string rest = line.substr(at + 1);
    if (cellWidth == 0 || glyphWidth == 0 || order.empty())
        return Fail("'glyph' needs 'cells', 'glyphsize' and 'order' before it");
    if (rest.size() != 1) return Fail("'glyph' takes one character");
    size_t index = order.find(rest[0]);
    if (index == std::string::npos)
        return Fail(std::string("'") + rest + "' is not in the order string");
    if (glyphDone[index]) return Fail(std::string("the glyph of '") + rest + "' is given twice");
    glyphDone[index] = true;
    // With cells of 32 x 33 and 10 to a row, index 23 gets column 3 and row 2, so its cell begins
    // at (96, 66).
    int cellX = static_cast<int>(index % cellsPerRow) * cellWidth;
    int cellY = static_cast<int>(index / cellsPerRow) * cellHeight;
    int glyphLine = lineNumber;
    for (int r = 0; r < glyphHeight; ++r) {
        std::string row;
        if (!ReadBlockLine(&row)) {
            // The source has run out, so the message points back to the statement that opened the
            // block.
            lineNumber = glyphLine;
            return Fail(std::string("the glyph of '") + rest + "' ends before its " +
                        std::to_string(glyphHeight) + " lines");
        }
        if (static_cast<int>(row.size()) != glyphWidth)
            return Fail("a glyph line must be " + std::to_string(glyphWidth) + " symbols long");
        // Passing cellY as the ramp's row 0 makes each character run through the ramp from its own
        // top, whichever row of cells it is in.
        if (!Paint(row, cellX, cellY + r, 1, cellY)) return false;
    }
    return true;
}

// art X Y, then the block's lines up to 'end'.
bool Reader::ReadArt(std::istringstream& args)
{
    std::string xs, ys, extra;
    int x = 0, y = 0;
    if (!(args >> xs >> ys) || (args >> extra) || !ParseInt(xs, 0, width - 1, &x) ||
        !ParseInt(ys, 0, height - 1, &y))
        return Fail("'art' takes the pixel X Y inside the picture");
    int startLine = lineNumber;
    // Rows may differ in length, and an empty one still moves the next down. With scale 3 and Y =
    // 10, the third line starts at pixel row 16.
    for (int r = 0;; ++r) {
        std::string row;
        if (!ReadBlockLine(&row)) {
            lineNumber = startLine;
            return Fail("this 'art' block has no 'end'");
        }
        if (row == "end") return true;
        // Ramps count from the picture's top here, so blocks at different heights take different
        // parts of a ramp.
        if (!Paint(row, x, y + r * scale, scale, 0)) return false;
    }
}

// Recolours the edge pixels of what is painted and adds none. Light is tested first and wins where
// both apply: a lone 3 x 3 block gets 5 light pixels along its top and left, 3 dark ones, and
// keeps its centre.
void Reader::Bevel(ArtColour light, ArtColour dark)
{
    std::vector<bool> was = painted;
    // Outside the picture counts as background, so a shape that touches the border gets its edge
    // there too.
    auto isBackground = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height ||
               !was[static_cast<size_t>(y) * width + x];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (isBackground(x, y)) continue;
            size_t at = static_cast<size_t>(y) * width + x;
            if (isBackground(x, y - 1) || isBackground(x - 1, y))
                canvas[at] = light;
            else if (isBackground(x, y + 1) || isBackground(x + 1, y))
                canvas[at] = dark;
        }
    }
}

// Paints each background pixel that has a painted one among its eight neighbours, diagonals
// included: a lone pixel away from the border gains a ring of 8.
void Reader::Outline(ArtColour colour)
{
    // The tests read a copy because the loop marks new pixels in painted; reading those would let
    // the outline grow on to the right and downwards.
    std::vector<bool> was = painted;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t at = static_cast<size_t>(y) * width + x;
            if (was[at]) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                        was[static_cast<size_t>(ny) * width + nx]) {
                        touches = true;
                        break;
                    }
                }
            }
            // The new pixels count as painted, so a later bevel, outline or shadow treats them as
            // part of the shape.
            if (touches) {
                canvas[at] = colour;
                painted[at] = true;
            }
        }
    }
}

// Each background pixel looks back by (dx, dy) for a painted source: with a shift of 2 and 1,
// pixel (5, 5) asks (3, 4). Painted pixels stay on top, and what would fall outside the picture is
// cut off.
void Reader::Shadow(int dx, int dy, ArtColour colour)
{
    // Without the copy a shadow pixel would cast a shadow itself: with dx = 1 and dy = 0, a single
    // pixel would smear on to the right.
    std::vector<bool> was = painted;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t at = static_cast<size_t>(y) * width + x;
            int sx = x - dx, sy = y - dy;
            if (was[at] || sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            if (was[static_cast<size_t>(sy) * width + sx]) {
                canvas[at] = colour;
                painted[at] = true;
            }
        }
    }
}

// A colour argument of the statement, which must not decode as transparent.
bool Reader::ColourArgument(std::istringstream& args, ArtColour* colour, const char* what)
{
    // Serves the plain inks and the effects; ReadRamp and ReadBackground make their own tests,
    // since the first rounds before testing and the second wants the opposite result.
    std::string text;
    if (!(args >> text) || !ParseColour(text, colour))
        return Fail(std::string("'") + keyword + "' needs " + what + " as six hex digits RRGGBB");
    if (DecodesTransparent(*colour))
        return Fail("the colour " + ColourText(*colour) +
                    " would decode as transparent (every channel below 10)");
    return true;
}

bool Reader::NoMoreArguments(std::istringstream& args)
{
    std::string extra;
    if (args >> extra) return Fail("unexpected '" + extra + "' after '" + keyword + "'");
    return true;
}

// The symbol that a colour or ramp statement gives an ink to.
bool Reader::ReadSymbol(std::istringstream& args, char* symbol)
{
    std::string text;
    if (!(args >> text) || text.size() != 1 || text == "." || text == "\"")
        return Fail("'" + keyword + "' needs one symbol other than '.' and '\"'");
    // An ink cannot be redefined, so a symbol paints the same way throughout the source.
    if (inks.count(text[0])) return Fail("the symbol '" + text + "' has a colour already");
    *symbol = text[0];
    return true;
}

bool Reader::Statement(const std::string& line)
{
    std::istringstream args(line);
    keyword.clear();
    args >> keyword;
    // A width of 0 means that no 'picture' has been read; canvas and painted have no size until
    // then, and the other readers depend on them.
    if (keyword != "picture" && width == 0)
        return Fail("the first statement must be 'picture W H'");
    if (keyword == "picture") return ReadPicture(args);
    if (keyword == "background") return ReadBackground(args);
    if (keyword == "colour") return ReadColour(args);
    if (keyword == "ramp") return ReadRamp(args);
    if (keyword == "cells") return ReadCells(args);
    if (keyword == "glyphsize") return ReadGlyphSize(args);
    // 'order' and 'glyph' get the whole line, not the stream, because blanks can matter in them.
    if (keyword == "order") return ReadOrder(line);
    if (keyword == "glyph") return ReadGlyph(line);
    if (keyword == "scale") return ReadScale(args);
    if (keyword == "art") return ReadArt(args);
    if (keyword == "bevel") return ReadBevel(args);
    if (keyword == "outline") return ReadOutline(args);
    if (keyword == "shadow") return ReadShadow(args);
    return Fail("unknown statement '" + keyword + "'");
}

// picture W H
bool Reader::ReadPicture(std::istringstream& args)
{
    std::string ws, hs;
    if (width != 0) return Fail("'picture' is given twice");
    if (!(args >> ws >> hs) || !ParseInt(ws, 1, 65535, &width) || !ParseInt(hs, 1, 65535, &height))
        return Fail("'picture' takes the width and height, 1 to 65535");
    // The black is only a filler, as painted decides which pixels count.
    canvas.assign(static_cast<size_t>(width) * height, ArtColour{0, 0, 0});
    painted.assign(canvas.size(), false);
    return NoMoreArguments(args);
}

// background RRGGBB
bool Reader::ReadBackground(std::istringstream& args)
{
    std::string text;
    if (haveBackground) return Fail("'background' is given twice");
    if (!(args >> text) || !ParseColour(text, &background))
        return Fail("'background' needs a colour as six hex digits RRGGBB");
    // The reverse of the rule for inks: 0F0F0F passes and 100000 does not. A painted colour
    // therefore never equals the background.
    if (!DecodesTransparent(background))
        return Fail("the background " + ColourText(background) +
                    " must have every channel below 10 to decode as transparent");
    haveBackground = true;
    return NoMoreArguments(args);
}

// colour C RRGGBB
bool Reader::ReadColour(std::istringstream& args)
{
    char symbol = 0;
    if (!ReadSymbol(args, &symbol)) return false;
    Ink ink;
    if (!ColourArgument(args, &ink.colour, "a colour")) return false;
    if (!NoMoreArguments(args)) return false;
    // The colour is stored as written, whereas ramp colours are rounded to 4-bit steps.
    inks[symbol] = ink;
    return true;
}

// ramp C ROW:RRGGBB...
bool Reader::ReadRamp(std::istringstream& args)
{
    char symbol = 0;
    if (!ReadSymbol(args, &symbol)) return false;
    Ink ink;
    ink.isRamp = true;
    std::string stop;
    // Takes stops until the line ends, so there are no further arguments to refuse afterwards.
    while (args >> stop) {
        size_t colon = stop.find(':');
        RampStop s{};
        if (colon == std::string::npos || !ParseInt(stop.substr(0, colon), 0, 65535, &s.row) ||
            !ParseColour(stop.substr(colon + 1), &s.colour))
            return Fail("a ramp stop is written ROW:RRGGBB, not '" + stop + "'");
        // RampColour relies on strictly increasing rows for its search and its division.
        if (!ink.stops.empty() && s.row <= ink.stops.back().row)
            return Fail("the rows of a ramp's stops must increase");
        // Rounding comes before the transparency test: 080808 becomes 000000 and is refused, while
        // 090909 becomes 111111 and is accepted.
        s.colour =
            ArtColour{RoundToStep(s.colour.r), RoundToStep(s.colour.g), RoundToStep(s.colour.b)};
        if (DecodesTransparent(s.colour))
            return Fail("the ramp colour " + ColourText(s.colour) +
                        " would decode as transparent (every channel below 10)");
        ink.stops.push_back(s);
    }
    if (ink.stops.empty()) return Fail("'ramp' needs at least one stop ROW:RRGGBB");
    inks[symbol] = ink;
    return true;
}

// cells W H N
bool Reader::ReadCells(std::istringstream& args)
{
    std::string a, b, c;
    // The conditions run from left to right, so the last one sees the values just parsed. In a
    // picture 320 wide, cells of 32 may stand 10 to a row but not 11.
    if (!(args >> a >> b >> c) || !ParseInt(a, 1, width, &cellWidth) ||
        !ParseInt(b, 1, height, &cellHeight) || !ParseInt(c, 1, 65535, &cellsPerRow) ||
        cellsPerRow * cellWidth > width)
        return Fail(
            "'cells' takes the cell width, the cell height and the cells per row, "
            "which must fit the picture's width");
    return NoMoreArguments(args);
}

// glyphsize W H
bool Reader::ReadGlyphSize(std::istringstream& args)
{
    std::string a, b;
    if (cellWidth == 0) return Fail("'glyphsize' needs 'cells' before it");
    // Bounded by the cell so that a glyph does not reach into the next one.
    if (!(args >> a >> b) || !ParseInt(a, 1, cellWidth, &glyphWidth) ||
        !ParseInt(b, 1, cellHeight, &glyphHeight))
        return Fail("'glyphsize' takes a width and height no larger than a cell");
    return NoMoreArguments(args);
}

// order "..."
bool Reader::ReadOrder(const std::string& line)
{
    // Takes the outermost quotes, so one between them belongs to the string. A lone quote gives
    // close == open and is refused below.
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    if (cellWidth == 0) return Fail("'order' needs 'cells' before it");
    if (!order.empty()) return Fail("'order' is given twice");
    if (open == std::string::npos || close == open ||
        line.find_first_not_of(" \t", close + 1) != std::string::npos)
        return Fail("'order' takes one quoted string");
    order = line.substr(open + 1, close - open - 1);
    if (order.empty()) return Fail("the order string is empty");
    for (size_t i = 0; i < order.size(); ++i) {
        // find gives a character's first place, so a repeat further on has a larger i. ReadGlyph
        // needs the place to be unique, as it picks the cell by it.
        if (order.find(order[i]) != i)
            return Fail(std::string("'") + order[i] + "' appears twice in the order string");
    }
    // Rounded up: 59 characters at 10 to a row need (59 + 9) / 10 = 6 rows.
    size_t rows = (order.size() + cellsPerRow - 1) / cellsPerRow;
    if (static_cast<long>(rows) * cellHeight > height)
        return Fail("the picture has too few rows of cells for " + std::to_string(order.size()) +
                    " characters");
    glyphDone.assign(order.size(), false);
    return true;
}

// scale N
bool Reader::ReadScale(std::istringstream& args)
{
    std::string s;
    // Holds for the art blocks that follow, until the next 'scale'; glyphs are painted at one
    // pixel per symbol regardless.
    if (!(args >> s) || !ParseInt(s, 1, 64, &scale)) return Fail("'scale' takes 1 to 64");
    return NoMoreArguments(args);
}

// bevel LIGHT DARK
bool Reader::ReadBevel(std::istringstream& args)
{
    ArtColour light{}, dark{};
    if (!ColourArgument(args, &light, "a light colour") ||
        !ColourArgument(args, &dark, "a dark colour"))
        return false;
    if (!NoMoreArguments(args)) return false;
    Bevel(light, dark);
    return true;
}

// outline RRGGBB
bool Reader::ReadOutline(std::istringstream& args)
{
    ArtColour c{};
    if (!ColourArgument(args, &c, "a colour") || !NoMoreArguments(args)) return false;
    Outline(c);
    return true;
}

// shadow DX DY RRGGBB
bool Reader::ReadShadow(std::istringstream& args)
{
    std::string xs, ys;
    int dx = 0, dy = 0;
    if (!(args >> xs >> ys) || !ParseInt(xs, -64, 64, &dx) || !ParseInt(ys, -64, 64, &dy))
        return Fail("'shadow' takes DX DY (-64 to 64) and a colour");
    ArtColour c{};
    if (!ColourArgument(args, &c, "a colour") || !NoMoreArguments(args)) return false;
    Shadow(dx, dy, c);
    return true;
}

// Gives index 0 to the background and 1 to 255 to the painted colours in the order they are first
// met, row by row from the top. *picture is written only on success.
bool Reader::Finish(ArtPicture* picture)
{
    if (width == 0) return Fail("the source holds no 'picture W H'");
    if (!haveBackground) return Fail("the source gives no 'background' colour");
    ArtPicture out;
    out.width = width;
    out.height = height;
    out.palette.push_back(background);
    out.pixels.assign(canvas.size(), 0);
    std::map<uint32_t, uint8_t> indexOf;
    for (size_t i = 0; i < canvas.size(); ++i) {
        if (!painted[i]) continue;
        ArtColour c = canvas[i];
        // FF8000 packs into 0xFF8000, so equal colours share one palette entry whichever symbol or
        // effect painted them.
        uint32_t key = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        auto it = indexOf.find(key);
        if (it == indexOf.end()) {
            // Tested before the cast, so the new index is at most 255 and fits a uint8_t.
            if (out.palette.size() == 256)
                return Fail("the picture uses more than 255 colours besides the background");
            it = indexOf.emplace(key, static_cast<uint8_t>(out.palette.size())).first;
            out.palette.push_back(c);
        }
        out.pixels[i] = it->second;
    }
    *picture = std::move(out);
    return true;
}

bool Reader::Run(ArtPicture* picture)
{
    while (next < lines.size()) {
        lineNumber = static_cast<int>(next) + 1;
        std::string line = StripLine(lines[next++]);
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (!Statement(line)) return false;
    }
    // What Finish finds wrong concerns the whole source, so its messages name the last line.
    lineNumber = static_cast<int>(lines.size());
    return Finish(picture);
}

}  // namespace

bool ReadArtSource(const std::string& text, const std::string& name, ArtPicture* picture,
                   std::string* error)
{
    Reader reader;
    reader.name = name;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            reader.lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line may lack its line feed; a text that ends in one gets no extra empty line.
    if (!line.empty()) reader.lines.push_back(line);
    if (!reader.Run(picture)) {
        *error = reader.error;
        return false;
    }
    return true;
}
