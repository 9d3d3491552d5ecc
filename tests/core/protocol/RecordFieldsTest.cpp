/*
 * Checks the record field table and its lookups. Each Zusatzdaten entry must start where the one
 * before it ended, beginning at 0x4000, with an even address and an even length of at most 30.
 * FindZusatzdaten and ZusatzdatenLen must find each entry by its exact name.
 */
#include "protocol/RecordFields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace odoline;

TEST(FieldTable, FieldsLieBackToBack)
{
    unsigned addr = 0x4000;
    std::set<std::string> names;
    for (const auto& f : Zusatzdaten) {
        EXPECT_EQ(f.Addr, addr) << f.Name;
        EXPECT_EQ(f.Addr % 2, 0) << f.Name;
        EXPECT_EQ(f.Len % 2, 0) << f.Name;
        EXPECT_LE(f.Len, 30) << f.Name;
        names.insert(f.Name);
        addr += f.Len;
    }
    EXPECT_EQ(addr, 0x40F2U);
    EXPECT_EQ(names.size(), 22U);
    EXPECT_EQ(FindZusatzdaten("Halter"), &Zusatzdaten[0]);
    // Names match case-sensitively, so a lower-case spelling finds nothing.
    EXPECT_EQ(FindZusatzdaten("halter"), nullptr);
    EXPECT_EQ(FindZusatzdaten("Bearbeiter")->Addr, 0x40EA);
}

TEST(FieldTable, MemoryAndLengthLookups)
{
    EXPECT_EQ(RecordMemoryStart, 0x4000);
    EXPECT_EQ(RecordMemorySize, 242U);  // 0x4000..0x40F1
    // These checks run at compile time, so ZusatzdatenLen has to stay usable in constant
    // expressions.
    static_assert(ZusatzdatenLen("Halter") == 30);
    static_assert(ZusatzdatenLen("Wagennummer") == 16);
    static_assert(ZusatzdatenLen("Bearbeiter") == 8);
    for (const auto& f : Zusatzdaten)
        EXPECT_EQ(FindZusatzdaten(f.Name), &f) << f.Name;
}
