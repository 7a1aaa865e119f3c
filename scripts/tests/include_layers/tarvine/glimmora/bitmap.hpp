#pragma once

#include "tarvine/image/multi_array.hpp"
