#include "tarvine/util/grid.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/picture_check.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/tests/grid_fixture.hpp"

#include <gtest/gtest.h>
