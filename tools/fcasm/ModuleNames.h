// The names block after a module's data: one reader and writer for the
// library and the tools, in the player's folder (player/ModuleNames.h).
#pragma once

#include "player/ModuleNames.h"
