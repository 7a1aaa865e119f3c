// The allocation tracker's operator new and delete, once for the whole test program.
#include "tarvine/core/tests/allocation_tracker_operators.hpp"
