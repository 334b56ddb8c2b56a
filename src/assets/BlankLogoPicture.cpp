// Stand-in for the logo while its art source is missing.
#include "assets/Assets.h"
#include "assets/BlankPicture.h"

const uint8_t LogoPicture[] = {ORNAVEL_BLANK_GIF87A(240, 80)};
const size_t LogoPictureSize = sizeof(LogoPicture);
