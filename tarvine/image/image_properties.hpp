#pragma once

// What an image file holds besides its pixels: its size, its text entries and its modification
// time. Kept apart from multi_array.hpp so that Boost.Date_Time reaches only the code that reads
// or writes image files.

#include <cstdint>
#include <string>

#include <boost/container/flat_map.hpp>
#include <boost/date_time/posix_time/ptime.hpp>

namespace tarvine {

struct image_properties {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Unique keys, sorted by byte-wise comparison (std::less<std::string> compares the bytes as
    // unsigned); values are UTF-8.
    boost::container::flat_map<std::string, std::string> text;
    // The modification time, or not-a-date-time when the image has none.
    boost::posix_time::ptime time;
};

}  // namespace tarvine
