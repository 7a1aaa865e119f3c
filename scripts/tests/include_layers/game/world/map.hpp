#pragma once

#include "tarvine/glimmora/bitmap.hpp"
