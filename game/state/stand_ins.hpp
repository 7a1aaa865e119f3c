#pragma once

// The cutscene player is not there yet. Until it is, this takes its place under its final name:
// it logs that it cannot do its work and answers that nothing was played.

#include <string>

namespace tarvine::corvel {

// Whether the cutscene was played: false.
bool play_cutscene(const std::string& name, bool preview);

}  // namespace tarvine::corvel
