#pragma once

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/grid.hpp"
