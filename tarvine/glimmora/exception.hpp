#pragma once

// The graphics library's error. It carries no text of its own: the code that raises it logs the
// cause first, then throws it with the source location attached (BOOST_THROW_EXCEPTION).

#include "tarvine/core/error.hpp"

namespace tarvine::glimmora {

class exception : public tarvine::error {
public:
    const char* what() const noexcept override;
};

}  // namespace tarvine::glimmora
