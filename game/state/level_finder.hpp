#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarvine::corvel {

class Level;

// The level of a name as the game would enter it, or none: what a saved state names is found
// through it.
using level_finder = std::function<std::shared_ptr<const Level>(const std::string&)>;

}  // namespace tarvine::corvel
