// The data compiled into the program: it reads no files.
#pragma once

#include <cstddef>
#include <cstdint>

// The built-in music: a complete Future Composer module.
extern const uint8_t ModuleImage[];
extern const size_t ModuleImageSize;

// The two GIF87a pictures: the 256 x 30 font sheet and the 240 x 80 logo.
extern const uint8_t FontPicture[];
extern const size_t FontPictureSize;
extern const uint8_t LogoPicture[];
extern const size_t LogoPictureSize;

// The font's glyph order: 82 characters, cell i of the font sheet holds the
// glyph of FontCharset[i]. NUL-terminated.
extern const char FontCharset[];

// The scroller's message: characters of FontCharset only, the first a space,
// ended by '|'. NUL-terminated after the '|'.
extern const char ScrollText[];
