// The music module under test, assembled from the music source by the build.
#pragma once

#include <cstddef>
#include <cstdint>

const uint8_t* MusicModule();
size_t MusicModuleSize();
