// The per-window state table of the system controls: made on first use, kept in place, dropped with the window.
#include <gtest/gtest.h>

#include "platform/ui/ControlStates.h"

using namespace plat;
using namespace plat::win;

namespace {

struct Counter {
    int value = 0;
};

TEST(ControlStatesTest, AWindowsStateIsMadeOnFirstUseAndStaysInPlaceWhileOthersComeAndGo)
{
    ControlStates<Counter> states;
    Counter& first = states.of(1);
    EXPECT_EQ(first.value, 0);
    first.value = 7;
    // Enough other windows to make the table grow several times.
    for (WindowHandle w = 2; w < 2000; w++)
        states.of(w).value = (int)w;
    for (WindowHandle w = 2; w < 2000; w += 2)
        states.erase(w);
    EXPECT_EQ(&states.of(1), &first);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(states.of(3).value, 3);
}

TEST(ControlStatesTest, EraseAndClearDropStatesSoTheNextUseStartsAfresh)
{
    ControlStates<Counter> states;
    states.of(1).value = 1;
    states.of(2).value = 2;
    states.erase(1);
    EXPECT_EQ(states.of(1).value, 0);
    EXPECT_EQ(states.of(2).value, 2);
    states.of(1).value = 1;
    states.clear();
    EXPECT_EQ(states.of(1).value, 0);
    EXPECT_EQ(states.of(2).value, 0);
}

} // namespace
