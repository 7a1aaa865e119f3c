#pragma once

#include "game/world/ground/cell.hpp"
