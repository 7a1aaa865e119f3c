// The allocation tracker's operator new and delete, once for the whole test program.
#include "tarvine/testing/allocation_tracker_operators.hpp"
