#include "tarvine/core/log.hpp"

#include <SDL.h>
