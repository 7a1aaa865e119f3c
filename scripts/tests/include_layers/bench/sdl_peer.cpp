#include "bench/paired.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/temp_dir.hpp"

#include <SDL.h>
