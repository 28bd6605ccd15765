/*
 * Ties each index in kCalledEntries to the same name in transfer::kEntryPointNames; the bound is
 * asserted first because the index then subscripts that array.
 */
#include "TransferEntryIndex.h"
#include "TransferEntryPoints.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TransferEntryIndex, CalledEntriesSitWhereTheLookupListNamesThem) {
    for (const CalledEntry& entry : kCalledEntries) {
        SCOPED_TRACE(entry.name);
        ASSERT_LT(entry.index, transfer::kEntryPointCount);
        EXPECT_STREQ(transfer::kEntryPointNames[entry.index], entry.name);
    }
    EXPECT_EQ(sizeof kCalledEntries / sizeof kCalledEntries[0], 26u);
}

} // namespace
