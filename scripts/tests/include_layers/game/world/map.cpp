#include "game/world/map.hpp"

#include "tarvine/image/multi_array.hpp"
