#pragma once

#include "game/world/map.hpp"
#include "tarvine/glimmora/bitmap.hpp"
