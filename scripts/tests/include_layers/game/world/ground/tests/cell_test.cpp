// A test tries the ground in the whole module: it includes the layers above too.
#include "game/world/ground/cell.hpp"
#include "game/world/play/runner.hpp"
