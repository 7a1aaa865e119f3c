#include "bench/paired.hpp"
#include "game/world/map.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/image/multi_array.hpp"
#include "tarvine/testing/temp_dir.hpp"

#include "tarvine/core/log.hpp"
