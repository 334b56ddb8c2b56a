// The font's glyph order: cell i of the font sheet holds FontCharset[i].
#include "assets/Assets.h"

const char FontCharset[] =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZ-+'()@abcdefghijklmnopqrstuvwxyz0123456789!,.#^$%&*/:<>";

static_assert(sizeof(FontCharset) == 82 + 1, "the font sheet has 82 glyph cells");
