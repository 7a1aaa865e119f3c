#pragma once

#include "tarvine/util/grid.hpp"
