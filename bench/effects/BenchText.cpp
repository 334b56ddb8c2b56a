// The font order and a scroll text for builds without the built-in data.
#include "assets/Assets.h"

extern const char FontCharset[] =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZ-+'()@abcdefghijklmnopqrstuvwxyz0123456789!,.#^$%&*/:<>";

extern const char ScrollText[] =
    " Frame rendering under load: stars, a bobbing logo, three blobs and this "
    "scroller on its sine wave... 0123456789 !,.#^$%&*/:<> (+) @ - the text runs "
    "on and wraps at its end marker to start again from the first character.   |";
