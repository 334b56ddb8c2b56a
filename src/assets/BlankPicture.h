// The bytes of a blank GIF87a picture in the built-in layout, a stand-in used
// only while a picture's art source is missing: a 256-entry colour table of
// black, an image descriptor with flags 0, LZW minimum code size 8 and a code
// stream of a clear code followed by the end code, so it yields no pixels and
// leaves its target all 0 (transparent).
#pragma once

#define ORNAVEL_Z16 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
#define ORNAVEL_Z256                                                                  \
    ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16,     \
        ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, \
        ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16, ORNAVEL_Z16

// w and h are the picture's width and height, each below 65536.
#define ORNAVEL_BLANK_GIF87A(w, h)                                                      \
    'G', 'I', 'F', '8', '7', 'a', (w) & 0xFF, (w) >> 8, (h) & 0xFF, (h) >> 8, 0xF7, 0, 0, \
        ORNAVEL_Z256, ORNAVEL_Z256, ORNAVEL_Z256,                                       \
        0x2C, 0, 0, 0, 0, (w) & 0xFF, (w) >> 8, (h) & 0xFF, (h) >> 8, 0x00,             \
        0x08, /* codes 256 (clear) and 257 (end), 9 bits each, LSB first */             \
        0x03, 0x00, 0x03, 0x02, 0x00, 0x3B
