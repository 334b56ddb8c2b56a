// Making the frame buffer and showing it: the only calls into the platform's
// drawing interface.
#include "frame/Frame.h"

void CreateFrameBuffer(Frame* frame) { frame->FrameBuffer = PlatformCreateFrameBuffer(); }

void PresentFrame(PlatformWindow window) { PlatformPresentFrame(window); }
