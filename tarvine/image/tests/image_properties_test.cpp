#include "tarvine/image/image_properties.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvine {
namespace {

TEST(ImageProperties, DefaultIsEmptyWithoutATime) {
    const image_properties p;
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    EXPECT_TRUE(p.text.empty());
    EXPECT_TRUE(p.time.is_not_a_date_time());
}

TEST(ImageProperties, TextKeysSortByteWise) {
    image_properties p;
    // U+00E9 starts with the byte 0xC3, which sorts after every ASCII byte.
    for (const char* key : {"b", "\xc3\xa9", "a", "B", "a"})
        p.text[key] = key;
    std::vector<std::string> keys;
    for (const auto& [key, value] : p.text)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xc3\xa9"}));
}

}  // namespace
}  // namespace tarvine
