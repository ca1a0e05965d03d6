// The keys of a one-selection list of rows.
#include "mwt/SelectByKey.h"

namespace {

// Turns a key into a neighbouring, first or last row, or into a confirmation of the present one,
// and reports it through the callback without keeping any state.
constexpr int KEY_RETURN = 13;
constexpr int KEY_ACTION = 167;
constexpr int KEY_HOME = 1000;
constexpr int KEY_END = 1001;
constexpr int KEY_UP = 1004;
constexpr int KEY_DOWN = 1005;

} // namespace

bool selectByKey(int key, int selected, int rowCount, const std::function<void(int row, int mode)>& select)
{
    const int last = rowCount - 1;
    int row = selected;
    bool moving = true;
    switch (key) {
    case KEY_DOWN:
        // With nothing selected (-1), Down goes to row 0; in an empty list last is -1 too, so
        // nothing moves.
        if (selected < last)
            row = selected + 1;
        break;
    case KEY_UP:
        if (selected > 0)
            row = selected - 1;
        break;
    // An empty list has no row to go to.
    case KEY_HOME: row = last >= 0 ? 0 : selected; break;
    case KEY_END: row = last >= 0 ? last : selected; break;
    default: moving = false; break;
    }
    if (row != selected) {
        select(row, 1);
        return true;
    }
    if (key == KEY_RETURN || key == KEY_ACTION) {
        select(selected, 2);
        return true;
    }
    return moving;
}
