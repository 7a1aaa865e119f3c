#pragma once

// Attaching details to engine errors (`error << file_name_info(name)`) and reading them back
// (boost::get_error_info): the part of Boost.Exception that error.hpp leaves out, since most
// files only throw and catch.

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>

#include "tarvine/core/error.hpp"
