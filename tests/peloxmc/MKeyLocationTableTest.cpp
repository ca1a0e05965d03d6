// The keypad's table of found places: a row before the first one is no selection, so it changes nothing and reports
// nothing; other rows select as in the location table.
#include "peloxmc/MKeyLocationTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "mbase/String.h"

namespace {

// A listener that records the rows the table reports.
class Owner : public MWTComponent {
public:
    int handleSkinEvent(int id, MWTComponent*, int x, int, bool, Object*, Event*) override
    {
        reported.push_back({id, x});
        return 1;
    }
    std::vector<std::pair<int, int>> reported;
};

TEST(MKeyLocationTable, ARowBelowZeroLeavesTheSelectionAndReportsNothing)
{
    MKeyLocationTable table;
    Owner owner;
    table.listener = &owner;
    table.addRow(String(u"Oak"), String(), 10, 20, nullptr, nullptr);
    table.addRow(String(u"Elm"), String(), 30, 40, nullptr, nullptr);
    table.select(1, MLocationTable::MODE_SILENT, true);
    ASSERT_EQ(1, table.getSelected());
    owner.reported.clear();

    table.select(-1, MLocationTable::MODE_ACTIVATED, true);
    EXPECT_EQ(1, table.getSelected());
    EXPECT_TRUE(owner.reported.empty());

    table.select(0, MLocationTable::MODE_MOVED, true);
    EXPECT_EQ(0, table.getSelected());
    ASSERT_EQ(1u, owner.reported.size());
    EXPECT_EQ(0, owner.reported[0].second);
}

} // namespace
