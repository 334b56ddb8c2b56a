// Storage of the two decoded built-in pictures.
#include "frame/Images.h"

Rgb565 FontImage[FontImageWidth * FontImageHeight];
Rgb565 LogoImage[LogoImageWidth * LogoImageHeight];
