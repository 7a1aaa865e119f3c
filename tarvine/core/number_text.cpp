#include "tarvine/core/number_text.hpp"

#include <boost/lexical_cast.hpp>

namespace tarvine {

std::string double_to_string(double x) {
    return boost::lexical_cast<std::string>(x);
}

}  // namespace tarvine
