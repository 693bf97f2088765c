/*
 * Pins down the observable rules of a default-built ModelTable: the pairing of fixed slots with a
 * growing list of entries, and a counter that moves in steps of two. Each test builds its own
 * table, so no state passes between them. The counter tests write rfidCounter directly to reach
 * the edges of its range without thousands of advances.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/ModelTable.h"

namespace {

bool isAllZero(const ST_MODEL_CODE& slot) {
    // Filled by memset rather than an initializer so that padding bytes are zero too, since memcmp
    // compares them as well.
    ST_MODEL_CODE zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&slot, &zero, sizeof slot) == 0;
}

TEST(ModelTable, StartsEmptyWithTheCounterAtTwo) {
    const ModelTable table;
    EXPECT_EQ(table.modelCount(), 0);
    EXPECT_EQ(table.rfidCounter, 2);
    for (const ST_MODEL_CODE& slot : table.slots) EXPECT_TRUE(isAllZero(slot));
}

struct AdvanceCase {
    uint16_t from;
    uint16_t to;
};

TEST(ModelTable, AdvanceAddsTwoWithinTheValidRange) {
    // 65531 + 2 lands exactly on the upper limit 65533 and is kept; 65532 + 2 would be 65534, one
    // past it, so the counter restarts at 2.
    const AdvanceCase cases[] = {
        {2, 4},
        {100, 102},
        {65530, 65532},
        {65531, 65533},
        {65532, 2},
        {65533, 2},
        // Values the table never holds by itself, still brought back into the range.
        {65534, 2},
        {65535, 2},
        {0, 2},
    };
    for (const AdvanceCase& c : cases) {
        ModelTable table;
        table.rfidCounter = c.from;
        table.AdvanceRfidCounter();
        EXPECT_EQ(table.rfidCounter, c.to) << "from " << c.from;
    }
}

TEST(ModelTable, TwoAdvancesFromOneHundredGiveOneHundredFour) {
    ModelTable table;
    table.rfidCounter = 100;
    table.AdvanceRfidCounter();
    table.AdvanceRfidCounter();
    EXPECT_EQ(table.rfidCounter, 104);
}

TEST(ModelTable, RangeIsTwoToFFFD) {
    EXPECT_FALSE(ModelTable::rfidInRange(0));
    EXPECT_FALSE(ModelTable::rfidInRange(1));
    EXPECT_TRUE(ModelTable::rfidInRange(2));
    EXPECT_TRUE(ModelTable::rfidInRange(0xFFFD));
    EXPECT_FALSE(ModelTable::rfidInRange(0xFFFE));
    EXPECT_FALSE(ModelTable::rfidInRange(0xFFFF));
}

ST_MODEL_CODE modelWithId(uint16_t id) {
    ST_MODEL_CODE code{};
    code.id = id;
    code.marker = ModelTable::LoadedModelMarker;
    return code;
}

ST_QUELM_DEVICE entryNamed(const std::u16string& name) { return {name, u"", u"", u""}; }

TEST(ModelTable, AppendKeepsSlotAndEntryTogetherUpToAHundred) {
    ModelTable table;
    // Ids run from 1, so slot 99 holds id 100, and its name ends in 99 % 10, giving "m9".
    for (int k = 0; k < ModelTable::SlotCount; ++k)
        ASSERT_TRUE(table.appendModel(modelWithId(static_cast<uint16_t>(k + 1)),
                                      entryNamed(u"m" + std::u16string(1, char16_t(u'0' + k % 10)))));
    EXPECT_FALSE(table.appendModel(modelWithId(0xFFFF), entryNamed(u"extra")));
    EXPECT_EQ(table.modelCount(), 100);
    EXPECT_EQ(table.slots[0].id, 1);
    EXPECT_EQ(table.slots[99].id, 100);
    EXPECT_EQ(table.modelList[99].name, u"m9");
}

TEST(ModelTable, FreeModelListEmptiesTheListAndKeepsTheSlots) {
    ModelTable table;
    ASSERT_TRUE(table.appendModel(modelWithId(7), {u"seven", u"", u"0x0005", u"0x1BCF"}));
    table.FreeModelList();
    EXPECT_EQ(table.modelCount(), 0);
    // Clearing a vector alone would keep its capacity, so this requires the memory to be released
    // too.
    EXPECT_EQ(table.modelList.capacity(), 0u);
    EXPECT_EQ(table.slots[0].id, 7);
}

}  // namespace
