#include "game/sound/sound.hpp"

#include "tarvine/libs/xz.hpp"
