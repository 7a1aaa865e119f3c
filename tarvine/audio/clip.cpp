/*
 * Defines the virtual destructor through which derived clips are destroyed.
 */
#include "tarvine/audio/clip.hpp"

namespace tarvine::audio {

clip::~clip() = default;

}  // namespace tarvine::audio
