#pragma once

#include "tarvine/core/log.hpp"
