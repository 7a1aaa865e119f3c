#include "game/world/ground/cell.hpp"

// The ground includes what stands above it, once beside itself and once from the root.
#include "../play/runner.hpp"
#include "game/world/play/runner.hpp"
