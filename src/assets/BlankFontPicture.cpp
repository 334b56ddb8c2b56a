// Stand-in for the font sheet while its art source is missing.
#include "assets/Assets.h"
#include "assets/BlankPicture.h"

const uint8_t FontPicture[] = {ORNAVEL_BLANK_GIF87A(256, 30)};
const size_t FontPictureSize = sizeof(FontPicture);
