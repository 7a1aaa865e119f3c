/*
 * Gives the error a constant text, which needs no allocation.
 */
#include "tarvine/glimmora/exception.hpp"

namespace tarvine::glimmora {

const char* exception::what() const noexcept {
    return "glimmora::exception";
}

}  // namespace tarvine::glimmora
