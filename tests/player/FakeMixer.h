// A recording stand-in for the mixer: every call the player makes is kept,
// in order, as a short readable line such as "start 0" or "length 2 16".
#pragma once

#include <string>
#include <vector>

#include "sound/Mixer.h"

// The calls made since the start of the process (or the last clear).
extern std::vector<std::string> mixerCalls;
extern MixerTickFunction fakeTickFunction;  // as given to MixerInit (or MixerInitWithoutOutput)
extern void* fakeTickContext;               // as given to MixerInit (or MixerInitWithoutOutput)
extern int fakeTicksPerSecond;              // as given to MixerInit (or MixerInitWithoutOutput)

// An output maker for PlayerInit: MixerInit records "init" with it ("init
// without output" without one); the fake never calls it.
extern const MixerOutputMaker fakeOutputMaker;

// Forgets every call and what MixerInit was given.
void FakeMixerReset();

// The calls that name voice `voice`, in order.
std::vector<std::string> CallsForVoice(int voice);
