// Making the frame buffer and showing it: the only calls into the platform's
// drawing interface.
#include "frame/FrameBuffer.h"

void CreateFrameBuffer() { FrameBuffer = PlatformCreateFrameBuffer(); }

void PresentFrame(PlatformWindow window) { PlatformPresentFrame(window); }
