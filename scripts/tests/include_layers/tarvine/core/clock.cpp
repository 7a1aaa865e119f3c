#include "tarvine/core/log.hpp"

#include <tarvine/util/grid.hpp>
