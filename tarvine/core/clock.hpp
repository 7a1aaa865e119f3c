#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>
#include <vector>

namespace tarvine {

// Whole days added to every reading of the engine clock, chosen by "--date=" so that
// date-dependent code can be tried on another day. The time of day stays the real one.
extern boost::posix_time::time_duration date_offset;

// Applies "--date=" from the process's command line; only the first call does anything.
// Never throws: a bad date is logged and leaves the offset as it was.
void apply_date_override();

// Sets date_offset from every "--date=" element of the arguments, the last valid one winning.
// No once-only guard; apply_date_override calls it with the process's arguments.
void apply_date_arguments(const std::vector<std::string>& arguments);

// Local wall-clock time at one-second resolution plus date_offset.
boost::posix_time::ptime local_now();

}  // namespace tarvine
