#include "game/ui/menu.hpp"

#include <SDL.h>
