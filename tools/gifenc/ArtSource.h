// Reader of the project's text-art picture sources (*.art), from which the
// build makes the font sheet and the logo.
//
// A source is read line by line. `;` starts a comment (outside a quoted
// string); trailing blanks are ignored; blank lines are ignored outside
// blocks. Colours are written as six hex digits RRGGBB.
//
//   picture W H          the picture's size in pixels (first statement)
//   background RRGGBB    palette entry 0; every channel must be below 0x10 so
//                        that it decodes as transparent
//   colour C RRGGBB      the symbol C paints this colour
//   ramp C ROW:RRGGBB... the symbol C paints a colour that depends on the row:
//                        within its cell for a glyph, within the picture for
//                        an art block. Between two stops the channels are
//                        interpolated linearly; above the first stop and
//                        below the last the end colours hold. Every channel of
//                        a ramp colour is rounded to a multiple of 0x11, so
//                        that its top four bits carry it whole.
//   cells W H N          the picture is a sheet of W x H cells, N per row
//   glyphsize W H        a glyph covers the top-left W x H pixels of its cell
//   order "..."          cell i belongs to the i-th character of the string
//   glyph X              the next H lines (each W symbols) are the glyph of
//                        the character X (any character but ';')
//   scale N              each symbol of an art block covers N x N pixels
//   art X Y              the following lines, up to `end`, are painted with
//                        their top-left symbol at pixel (X, Y)
//   bevel LIGHT DARK     every painted pixel whose upper or left neighbour is
//                        background becomes LIGHT; else, when its lower or
//                        right neighbour is background, it becomes DARK
//   outline RRGGBB       every background pixel with a painted pixel among its
//                        eight neighbours becomes this colour (one pixel wide;
//                        repeat the statement for a thicker outline)
//   shadow DX DY RRGGBB  every background pixel whose pixel DX to the left and
//                        DY up is painted becomes this colour
//
// In glyph and art lines `.` is background and every other symbol must have
// been given a colour or a ramp. The statements bevel, outline and shadow act
// on what has been painted so far, in the order they are written; pixels
// outside the picture count as background. Every colour other than the
// background must keep a channel at 0x10 or above, so that nothing painted
// decodes as transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArtColour {
    uint8_t r;  // 0..255
    uint8_t g;  // 0..255
    uint8_t b;  // 0..255
};

inline bool operator==(ArtColour a, ArtColour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

struct ArtPicture {
    int width = 0;                   // 1..65535
    int height = 0;                  // 1..65535
    std::vector<ArtColour> palette;  // 1..256 entries; entry 0 is the background
    std::vector<uint8_t> pixels;     // width * height palette indices, row-major
};

// Reads the art `text`. On failure returns false and sets *error to
// "NAME:LINE: what is wrong" (NAME is `name`).
bool ReadArtSource(const std::string& text, const std::string& name, ArtPicture* picture,
                   std::string* error);
