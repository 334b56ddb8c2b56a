// The 256-entry sine table shared by the scroller, the logo and the blobs.
#include "frame/SineTable.h"

#include <cmath>
#include <cstring>

#include "frame/Frame.h"

void FillSineTable(Frame* frame)
{
    // The step is the float nearest to 2*pi/256 (a shade larger than it);
    // everything after that is done in double precision.
    const uint32_t stepBits = 0x3CC90FDBu;
    float step;
    std::memcpy(&step, &stepBits, sizeof step);
    const double s = static_cast<double>(step);
    for (int i = 0; i < 256; ++i) {
        // The cast truncates toward zero.
        frame->SineTable[i] = static_cast<int32_t>(80.0 * std::sin(static_cast<double>(i) * s));
    }
}
