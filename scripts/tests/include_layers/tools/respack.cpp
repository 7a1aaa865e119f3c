#include "tarvine/testing/picture_check.hpp"
#include "tools/nowhere.hpp"
