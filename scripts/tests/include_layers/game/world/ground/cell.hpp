#pragma once

#include "game/world/map.hpp"
