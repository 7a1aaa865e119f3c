#include "tarvine/core/predefined_symbols.hpp"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tarvine/core/qstring.hpp"

namespace tarvine {
namespace {

TEST(PredefinedSymbols, IdsThatCodeSwitchesOn) {
    struct {
        std::uint32_t id;
        const char* text;
    } const cases[] = {
        {1, "it"},
        {2, "module"},
        {497, "bg"},
        {690, "id"},
        {734, "en"},
        {743, "de"},
        {768, "ar"},
        {1535, "evaluator"},
        {100, "persistent"},
        {812, "ceffyl_dwr_asleep"},
        {1534, "current_iteration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(predefined_symbol(c.id).str(), c.text);
        EXPECT_EQ(qstring(c.text).id(), c.id);
        EXPECT_EQ(qstring(c.text), predefined_symbol(c.id));
    }
}

TEST(PredefinedSymbols, EveryNameInternsToItsPosition) {
    std::set<std::string> seen;
    for (std::uint32_t id = 1; id <= predefined_symbol_count; ++id) {
        const char* name = predefined_symbol_names[id - 1];
        const std::size_t length = std::strlen(name);
        ASSERT_GE(length, 1u) << id;
        ASSERT_LE(length, 28u) << id;
        ASSERT_TRUE(seen.insert(name).second) << "duplicate " << name;
        ASSERT_EQ(qstring(name).id(), id) << name;
    }
}

// Ids are compared as constants all over the game and the texts appear in data files, so any
// edit of the table (a reordering, a corrected spelling) must be deliberate.
TEST(PredefinedSymbols, TableIsUnchanged) {
    std::uint64_t h = 0xcbf29ce484222325u;  // FNV-1a over the names joined with "\n"
    for (std::uint32_t i = 0; i < predefined_symbol_count; ++i) {
        if (i > 0) {
            h = (h ^ '\n') * 0x100000001b3u;
        }
        for (const char* p = predefined_symbol_names[i]; *p; ++p) {
            h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001b3u;
        }
    }
    EXPECT_EQ(h, 0x39dc5c79672081d2u);
}

}  // namespace
}  // namespace tarvine
