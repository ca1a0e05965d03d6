// The scrolling table widget.
#include "mwt/ListBase.h"

#include <cstdint>
#include <initializer_list>

#include "mawt/Rectangle.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Scrollbar.h"
#include "mwt/TablePanel.h"

namespace {

// The room a shown bar takes beside the body. A skin's negative size takes none: a bar that widened the body could
// make the other bar unneeded and so switch the two on and off without end.
int roomOf(int size) { return size > 0 ? size : 0; }

} // namespace

// Only the empty rectangle that initSkin allocates for a skin without insets is owned; one from
// the skin is left alone.
ListBase::~ListBase()
{
    if (ownsInsets)
        delete insets;
}

bool ListBase::instanceof(int classId) const { return classId == OID_LISTBASE || MWTComponent::instanceof(classId); }

// Uses up one argument on each call, even when it returns null, so the following parts keep their
// places. For a required part "none" is no special word but is looked up as a name.
MWTComponent* ListBase::part(bool required)
{
    const String& token = *nextArg();
    if (token.length() == 0 || (!required && token.equalsIgnoreCase(u"none")))
        return nullptr;
    return findCreatedChild(token, true);
}

void ListBase::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    String key = keyPrefix.length() > 0 && name ? *name + u"_ARGS" : String(u"ARGS");
    insets = getSkinRect(keyPrefix + u"TABLE_INS");
    if (!insets) {
        insets = new Rectangle;
        ownsInsets = true;
    }
    setArgs(getSkinString(key), u",");
    // The arguments are taken in a fixed order: body, column header, row header, corner, scroll
    // corner, horizontal bar, vertical bar. These calls must not be reordered. A child of the
    // wrong type becomes null and is treated as absent.
    body = dynamic_cast<TablePanel*>(part(true));
    if (body)
        body->setVisible(true);
    columnHeader = dynamic_cast<TablePanel*>(part(false));
    if (columnHeader)
        columnHeader->setVisible(true);
    rowHeader = dynamic_cast<TablePanel*>(part(false));
    if (rowHeader)
        rowHeader->setVisible(true);
    corner = part(false);
    scrollCorner = part(false);
    horizontalScrollbar = dynamic_cast<Scrollbar*>(part(false));
    verticalScrollbar = dynamic_cast<Scrollbar*>(part(false));
    if (body)
        body->kind = TablePanel::BODY;
    if (columnHeader)
        columnHeader->kind = TablePanel::COLUMN_HEADER;
    if (rowHeader)
        rowHeader->kind = TablePanel::ROW_HEADER;
    // The corner fills the place where the two headers meet, so it is shown only with both. The
    // scroll corner depends on the bars and is left to layout().
    if (corner && rowHeader && columnHeader)
        corner->setVisible(true);
    for (Scrollbar* bar : {horizontalScrollbar, verticalScrollbar})
        if (bar)
            bar->flags &= ~FOCUSABLE;
}

// True only when the visibility really changed; layout() starts again on that answer, so reporting
// an unchanged bar would make it repeat without end.
bool ListBase::switchBar(Scrollbar* bar, bool show)
{
    if (!bar || bar->isVisible() == show)
        return false;
    bar->setVisible(show);
    return true;
}

// Brings a bar into line with the table: the total and visible sizes, then the offset, then the
// size of one cell and of the whole view as increments.
void ListBase::feed(Scrollbar* bar, int total, int view, int offset, int step)
{
    bar->handleSkinEvent(Scrollbar::SET_RANGE, this, total, view, false, nullptr, nullptr);
    bar->handleSkinEvent(Scrollbar::SET_VALUE, this, offset, 0, false, nullptr, nullptr);
    bar->handleSkinEvent(Scrollbar::SET_INCREMENTS, this, step, view, false, nullptr, nullptr);
}

// Places the headers, body and bars for the given size, using the totals that updateLayout() has
// worked out. Bar visibility is read at the start and decided again once the body's size is known,
// so one call may run several passes.
void ListBase::layout(int W, int H)
{
    MWTComponent::layout(W, H);
    if (W < 0 || !body)
        return;
    // The rectangle serves as four margins: x is the left, y the top, width the right and height
    // the bottom one.
    const Rectangle margins = insets ? *insets : Rectangle();
    const int leftMargin = margins.x, topMargin = margins.y, rightMargin = margins.width,
              bottomMargin = margins.height;
    const bool vVisible = verticalScrollbar && verticalScrollbar->isVisible();
    const bool hVisible = horizontalScrollbar && horizontalScrollbar->isVisible();
    const int rowHeaderWidth = rowHeader ? getColumnsWidth(TablePanel::ROW_HEADER, 0, 1) : 0;
    const int columnHeaderHeight = columnHeader ? getRowsHeight(TablePanel::COLUMN_HEADER, 0, 1) : 0;
    const int vRoom = vVisible ? roomOf(verticalScrollbar->home.width) : 0;
    const int hRoom = hVisible ? roomOf(horizontalScrollbar->home.height) : 0;
    // Margins come from skins: sums with them are taken in 64 bits and held at the int range.
    const int left = Math::clampToInt((int64_t)leftMargin + rowHeaderWidth);
    const int top = Math::clampToInt((int64_t)topMargin + columnHeaderHeight);
    // With W = 200, side margins of 2, a row header of 30 and a bar of 12, left is 32 and the body
    // gets 200 - 2 - 32 - 12 = 154.
    const int bodyWidth = Math::clampToInt((int64_t)W - rightMargin - left - vRoom);
    const int bodyHeight = Math::clampToInt((int64_t)H - top - bottomMargin - hRoom);
    if (columnHeader)
        columnHeader->setBounds(left, topMargin, bodyWidth, columnHeaderHeight);
    if (rowHeader)
        rowHeader->setBounds(leftMargin, top, rowHeaderWidth, bodyHeight);
    body->setBounds(left, top, bodyWidth, bodyHeight);
    if (corner)
        corner->setBounds(leftMargin, topMargin, rowHeaderWidth, columnHeaderHeight);
    // A change of either bar changes the body: lay out again from the start until nothing switches. One bar that a
    // skin names for both directions shows while either needs it: shown for one and hidden for the other, it would
    // switch without end.
    const bool across = body->bounds.width < (int64_t)totalWidth - 1;
    const bool down = body->bounds.height < (int64_t)totalHeight - 1;
    const bool shared = horizontalScrollbar == verticalScrollbar;
    // At most one bar switches in a pass, as the second call is skipped once the first returns
    // true; the next pass judges the other against the new body size. Past this point the
    // visibility read at the start still holds.
    if (switchBar(horizontalScrollbar, across || (shared && down)) ||
        switchBar(verticalScrollbar, down || (shared && across))) {
        layout(bounds.width, bounds.height);
        return;
    }
    // A hidden bar scrolls nothing: content that needs it again later starts at the top.
    for (Scrollbar* bar : {horizontalScrollbar, verticalScrollbar})
        if (bar && !bar->isVisible())
            bar->value = 0;
    if (hVisible) {
        horizontalScrollbar->setBounds(leftMargin, Math::clampToInt((int64_t)H - bottomMargin - hRoom),
                                       Math::clampToInt((int64_t)W - rightMargin - leftMargin - vRoom),
                                       horizontalScrollbar->home.height);
        // The step is the size of the first column in view, so it can change while scrolling
        // through columns of different widths.
        feed(horizontalScrollbar, totalWidth, body->bounds.width, body->xOffset,
             getColumnsWidth(TablePanel::BODY, body->firstColumn, 1));
    }
    if (vVisible) {
        // The bar's home x counts back from the right edge: W = 200, home x 12 and a right margin
        // of 2 place it at 186.
        verticalScrollbar->setBounds(Math::clampToInt((int64_t)W - verticalScrollbar->home.x - rightMargin), topMargin,
                                     verticalScrollbar->home.width,
                                     Math::clampToInt((int64_t)H - bottomMargin - hRoom - topMargin));
        feed(verticalScrollbar, totalHeight, body->bounds.height, body->yOffset,
             getRowsHeight(TablePanel::BODY, body->firstRow, 1));
    }
    if (!scrollCorner)
        return;
    // The scroll corner takes its place from both bars, so this has to follow their setBounds
    // calls.
    if (hVisible && vVisible) {
        scrollCorner->setVisible(true);
        scrollCorner->setBounds(verticalScrollbar->bounds.x, horizontalScrollbar->bounds.y,
                                verticalScrollbar->bounds.width, horizontalScrollbar->bounds.height);
    } else {
        scrollCorner->setVisible(false);
    }
}

// Call this after anything that changes the cell counts, cell sizes or bar values. The totals come
// first because layout() compares them with the body; the offsets are handed to the panels before
// layout() because it feeds the body's offsets back to the bars.
void ListBase::updateLayout(bool repaintAll)
{
    totalWidth = getColumnsWidth(TablePanel::BODY, 0, getColumnCount());
    totalHeight = getRowsHeight(TablePanel::BODY, 0, getRowCount());
    const int x = horizontalScrollbar ? horizontalScrollbar->value : 0;
    const int y = verticalScrollbar ? verticalScrollbar->value : 0;
    for (TablePanel* panel : {body, columnHeader, rowHeader})
        if (panel)
            panel->setOffsets(x, y);
    layout(bounds.width, bounds.height);
    if (repaintAll)
        repaint();
}

// Moves the bars just far enough to show the cell, each direction by itself. List lays out again
// afterwards so that the panels take up the new values.
void ListBase::ensureCellVisible(int column, int row)
{
    struct Axis {
        Scrollbar* bar;
        int start;
        int size;
    };
    // A cell starts where all the cells before it end. Without a bar the sizes are not asked for,
    // as that direction cannot scroll.
    const Axis axes[] = {
        {horizontalScrollbar, horizontalScrollbar ? getColumnsWidth(TablePanel::BODY, 0, column) : 0,
         horizontalScrollbar ? getColumnsWidth(TablePanel::BODY, column, 1) : 0},
        {verticalScrollbar, verticalScrollbar ? getRowsHeight(TablePanel::BODY, 0, row) : 0,
         verticalScrollbar ? getRowsHeight(TablePanel::BODY, row, 1) : 0},
    };
    for (const Axis& a : axes) {
        if (!a.bar)
            continue;
        // Row 7 with rows 20 high starts at 140; with value 0 and 100 visible it reaches 60 too
        // far, so the value becomes 60.
        const int64_t over = (int64_t)a.start + a.size - a.bar->value - a.bar->visible;
        if (over > 0)
            a.bar->handleSkinEvent(Scrollbar::SET_VALUE, this, Math::clampToInt(a.bar->value + over), 0, false,
                                   nullptr, nullptr);
        // Checked last, against the bar's current value, so that a cell larger than the view shows
        // its start rather than its end.
        if (a.start < a.bar->value)
            a.bar->handleSkinEvent(Scrollbar::SET_VALUE, this, a.start, 0, false, nullptr, nullptr);
    }
}

// Unlike ensureCellVisible(), this asks for the cell to be the first one in view, and does nothing
// if it already is.
void ListBase::scrollToCell(int column, int row)
{
    if (body && body->firstColumn == column && body->firstRow == row)
        return;
    if (horizontalScrollbar)
        horizontalScrollbar->handleSkinEvent(Scrollbar::SET_VALUE, this, getColumnsWidth(TablePanel::BODY, 0, column),
                                             0, false, nullptr, nullptr);
    if (verticalScrollbar)
        verticalScrollbar->handleSkinEvent(Scrollbar::SET_VALUE, this, getRowsHeight(TablePanel::BODY, 0, row), 0,
                                           false, nullptr, nullptr);
    updateLayout(true);
}

int ListBase::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // The bars hold the scroll position, and updateLayout() carries it over to the panels. The
    // event still goes on to the base class.
    if (id == Scrollbar::VALUE_CHANGED)
        updateLayout(true);
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}
