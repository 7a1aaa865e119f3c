/*
 * Raises the error that stops a second linking before any pointer changes.
 */
#include "tarvine/core/intrusive_registry.hpp"

#include "tarvine/core/error.hpp"

namespace tarvine::detail {

void throw_record_linked_twice() {
    BOOST_THROW_EXCEPTION(error("The record is linked in this registry already."));
}

}  // namespace tarvine::detail
