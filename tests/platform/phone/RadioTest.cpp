// test-labels: threads
// The radio layer answers the serving cell's identity on its own thread: the device description's cell, a cell the
// test sets, none without a serving cell; it refuses bad arguments, closed handles and, when told, its opening.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/Threads.h"
#include "platform/phone/Radio.h"
#include "support/DeviceRootScope.h"
#include "support/Within.h"

using namespace plat;

namespace {

// The answers and the threads they came on.
struct Answers {
    std::mutex lock;
    std::vector<CellTowerInfo> cells;
    std::vector<std::thread::id> threads;
    std::vector<MWORD> users;

    size_t count()
    {
        std::lock_guard<std::mutex> held(lock);
        return cells.size();
    }
};

void record(const CellTowerInfo& cell, MWORD user)
{
    Answers* answers = reinterpret_cast<Answers*>(user);
    std::lock_guard<std::mutex> held(answers->lock);
    answers->cells.push_back(cell);
    answers->threads.push_back(std::this_thread::get_id());
    answers->users.push_back(user);
}

class RadioTest : public ::testing::Test {
protected:
    void SetUp() override { RadioScript::reset(); }
    void TearDown() override
    {
        if (handle)
            radioDeinitialize(handle);
        RadioScript::reset();
    }
    void open()
    {
        ASSERT_EQ(0, radioInitialize(1, record, RADIO_NOTIFY_ALL, reinterpret_cast<MWORD>(&answers), handle));
        ASSERT_NE(0u, handle);
    }
    // Asks once more and waits for one more answer; false when none came.
    bool ask()
    {
        const size_t before = answers.count();
        EXPECT_EQ(0, radioGetCellTowerInfo(handle));
        return within5s([&] { return answers.count() > before; });
    }

    DeviceRootScope root;
    Answers answers;
    RadioHandle handle = 0;
};

TEST_F(RadioTest, TheDescriptionsCellIsAnsweredOnTheRadiosThread)
{
    struct Row {
        const char* name;
        const char* line;
        bool answered;
        uint32_t mcc, mnc, lac, cid;
    };
    const Row rows[] = {
        {"a cell", "servingCell=262,1,4711,123456\n", true, 262, 1, 4711, 123456},
        {"spaces around", "servingCell = 424,2,1234,56789 \n", true, 424, 2, 1234, 56789},
        {"no key", "# no radio\n", false, 0, 0, 0, 0},
        {"three numbers", "servingCell=262,1,4711\n", false, 0, 0, 0, 0},
        {"not a number", "servingCell=262,x,4711,1\n", false, 0, 0, 0, 0},
        {"beyond 32 bits", "servingCell=262,1,4711,4294967296\n", false, 0, 0, 0, 0},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root.write("device.ini", row.line);
        const size_t before = answers.count();
        ASSERT_EQ(0, radioGetCellTowerInfo(handle));
        if (!row.answered) {
            // A later answer to a good cell shows the request before it was taken and left unanswered.
            RadioScript::setServingCell(CellTowerInfo{1, 2, 3, 4});
            ASSERT_TRUE(ask());
            RadioScript::reset();
            std::lock_guard<std::mutex> held(answers.lock);
            EXPECT_EQ(before + 1, answers.cells.size());
            EXPECT_EQ(1u, answers.cells.back().mcc);
            continue;
        }
        ASSERT_TRUE(within5s([&] { return answers.count() > before; }));
        std::lock_guard<std::mutex> held(answers.lock);
        const CellTowerInfo& got = answers.cells.back();
        EXPECT_EQ(row.mcc, got.mcc);
        EXPECT_EQ(row.mnc, got.mnc);
        EXPECT_EQ(row.lac, got.lac);
        EXPECT_EQ(row.cid, got.cid);
        EXPECT_NE(std::this_thread::get_id(), answers.threads.back());
        EXPECT_EQ(reinterpret_cast<MWORD>(&answers), answers.users.back());
    }
}

// A cell the test sets replaces the description's until reset; a lost cell answers nothing.
TEST_F(RadioTest, AScriptedCellReplacesTheDescriptionsUntilReset)
{
    root.write("device.ini", "servingCell=262,1,4711,123456\n");
    ASSERT_NO_FATAL_FAILURE(open());
    RadioScript::setServingCell(CellTowerInfo{424, 2, 1234, 56789});
    ASSERT_TRUE(ask());
    RadioScript::loseServingCell();
    EXPECT_EQ(0, radioGetCellTowerInfo(handle));
    RadioScript::reset();
    ASSERT_TRUE(ask());
    std::lock_guard<std::mutex> held(answers.lock);
    ASSERT_EQ(2u, answers.cells.size()) << "nothing while the cell was lost";
    EXPECT_EQ(56789u, answers.cells[0].cid);
    EXPECT_EQ(123456u, answers.cells[1].cid);
}

TEST_F(RadioTest, BadArgumentsClosedHandlesAndARefusingLayer)
{
    RadioHandle h = 7;
    EXPECT_EQ(RADIO_E_INVALID_ARG, radioInitialize(0, record, RADIO_NOTIFY_ALL, 0, h));
    EXPECT_EQ(0u, h);
    EXPECT_EQ(RADIO_E_INVALID_ARG, radioInitialize(1, nullptr, RADIO_NOTIFY_ALL, 0, h));
    RadioScript::refuseInitialize(true);
    EXPECT_EQ(RADIO_E_FAILED, radioInitialize(1, record, RADIO_NOTIFY_ALL, 0, h));
    RadioScript::refuseInitialize(false);

    ASSERT_NO_FATAL_FAILURE(open());
    const RadioHandle closed = handle;
    EXPECT_EQ(0, radioDeinitialize(closed));
    handle = 0;
    EXPECT_EQ(RADIO_E_INVALID_HANDLE, radioGetCellTowerInfo(closed));
    EXPECT_EQ(RADIO_E_INVALID_HANDLE, radioDeinitialize(closed));
}

}  // namespace
