#include "tarvine/glimmora/native_bitmap.hpp"

namespace tarvine::glimmora {

native_bitmap::~native_bitmap() = default;

}  // namespace tarvine::glimmora
