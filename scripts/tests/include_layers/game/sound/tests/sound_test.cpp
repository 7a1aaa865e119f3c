#include "game/sound/sound.hpp"
#include "tarvine/image/multi_array.hpp"
#include "tarvine/testing/temp_dir.hpp"
