// The sine table the effects ride on (Frame::SineTable).
#pragma once

struct Frame;  // frame/Frame.h

// Fills frame->SineTable (once, at start-up).
void FillSineTable(Frame* frame);
