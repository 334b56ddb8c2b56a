// The sizes of the two decoded built-in pictures (held in Frame, frame/Frame.h).
#pragma once

enum : int {
    FontImageWidth = 256,
    FontImageHeight = 30,
    LogoImageWidth = 240,
    LogoImageHeight = 80,
};
