#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/tests/grid_fixture.hpp"
