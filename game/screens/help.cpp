#include "game/screens/help.hpp"

namespace tarvine::corvel {

// The pages come with the help screen itself.
void show_help(int) {}

}  // namespace tarvine::corvel
