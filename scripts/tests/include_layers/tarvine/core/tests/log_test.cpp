#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/picture_check.hpp"
