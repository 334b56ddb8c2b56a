// libornavel-fc's songs as the C++ tests hold them: opened with the reason
// checked, closed when they go, rendered a whole number of frames at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ornavel/fc.h"
#include "player/ModuleBuilder.h"

namespace fcsong {

using Song = std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)>;

// Opens `module`, which must open; a song that opens leaves the reason empty.
inline Song Open(const testmodule::Bytes& module)
{
    char why[200] = "untouched";
    Song song(ornavel_fc_open(module.data(), module.size(), why, sizeof why), ornavel_fc_close);
    EXPECT_TRUE(song) << why;
    if (song) {
        EXPECT_STREQ("", why);
    }
    return song;
}

// The next `frames` frames of `channels` samples each, all of which must come.
inline std::vector<int16_t> Render(ornavel_fc* song, size_t frames, size_t channels = 1)
{
    std::vector<int16_t> out(frames * channels);
    EXPECT_EQ(frames, ornavel_fc_render(song, out.data(), frames));
    return out;
}

}  // namespace fcsong
