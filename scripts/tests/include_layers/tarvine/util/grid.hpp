#pragma once

#include "tarvine/core/log.hpp"
#include "tarvine/image/multi_array.hpp"
#include "tarvine/util/missing.hpp"

#include <SDL.h>
#include <vector>
