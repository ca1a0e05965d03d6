// The route description table.
#include "peloxmc/MRouteDescriptionTable.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/ViewMath.h"
#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "mbase/Math.h"
#include "mwt/ImageResource.h"
#include "mwt/Label.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"
#include "mwt/TablePanel.h"
#include "pelox/MarkupFormatter.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteSegments.h"
#include "pelox/UnitSystem.h"
#include "peloxmc/CellIcon.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/TextBreaker.h"

namespace {

// Plain and image templates alternate, in the pairs unselected, selected with focus, selected
// without focus. getCellTemplate computes its index from this order: column 0 of the selected row
// in a focused table is 2 + 1 = 3, "LR_REFCELL_SEL_IMG".
const MCHAR* const TEMPLATE_NAMES[6] = {u"LR_REFCELL",     u"LR_REFCELL_IMG", u"LR_REFCELL_SEL",
                                        u"LR_REFCELL_SEL_IMG", u"LR_REFCELL_ACT", u"LR_REFCELL_ACT_IMG"};
// Characters per pixel of the character width's unit (1 / 10.8).
constexpr double CHARACTER_FACTOR = 0.09259259259259259;
// The margin around the route when the whole route is shown (pixels), and the view's extent then (percent).
constexpr int OVERVIEW_MARGIN = 10;
constexpr int OVERVIEW_EXTENT = 110;
constexpr int UNFREEZE_TIME = 900;

String decimal(int value) { return String(std::to_string(value).c_str()); }

// Line breaks as blanks, for the one-line info label.
String oneLine(const String& text)
{
    // Rows built with twoLines join distance and time by a line break; each break becomes exactly
    // one blank.
    String out;
    for (int i = 0; i < text.length(); ++i) {
        const MCHAR c = text.charAt(i);
        out.append(c == u'\n' ? u' ' : c);
    }
    return out;
}

} // namespace

MRouteDescriptionTable::MRouteDescriptionTable() = default;

MRouteDescriptionTable::~MRouteDescriptionTable()
{
    // clearRows also empties infoLabel, so a label that is set must still exist at this point.
    clearRows();
    // Only the enlarged font was fetched by the table and has to be given back; the plain one is
    // the template's.
    if (scaledFont && skinRP)
        skinRP->releaseFont(scaledFont);
}

void MRouteDescriptionTable::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    ListBase::initSkin(parentWidget, skinName);
    for (int i = 0; i < 6; ++i) {
        const String templateName(TEMPLATE_NAMES[i]);
        MWTComponent* t = findChild(templateName);
        // A template the skin lacks is replaced by a bare component of the same name, so after
        // this loop templates has no null entry and createCell finds a name to build its skin key
        // from.
        if (!t) {
            t = new MWTComponent;
            createdChildren.addElement(t);
            t->setName(templateName);
            const String shared(u"#none");
            t->initSkin(this, &shared);
        }
        t->flags &= ~FOCUSABLE;
        templates[i] = t;
    }
    // A column narrower than nothing has no width.
    const int col0 = getSkinInt(keyPrefix + u"PIXELWIDTH_COL0");
    column0Width = col0 == NO_INT ? 0 : std::max(col0, 0);
    const int col2 = getSkinInt(keyPrefix + u"PIXELWIDTH_COL2");
    // The skin's width is kept apart from column2Width, because layout sets the latter to 0 in a
    // narrow table and needs the original to bring the column back.
    column2Skin = col2 == NO_INT ? 0 : std::max(col2, 0);
    column2Width = column2Skin;
    const int col3 = getSkinInt(keyPrefix + u"PIXELWIDTH_COL3");
    // Without a skin value this column keeps the width it had, while columns 0 and 2 fall to 0.
    column3Width = col3 == NO_INT ? column3Width : std::max(col3, 0);
    const int rowHeight = getSkinInt(keyPrefix + u"ROWHEIGHT");
    lineHeight = rowHeight == NO_INT ? 16 : rowHeight;
    // The table itself takes the focus, not its body, templates or cells: the key handling accepts
    // only events whose source is the table, and the selected row's look depends on focusOwner
    // being the table.
    flags |= FOCUSABLE;
    if (body)
        body->flags &= ~FOCUSABLE;
    // Takes the nearest MMCPanel above the table. If there is none, mainPanel stays null,
    // currentSegments finds no route and no rows are built.
    for (MWTComponent* p = parentWidget; p && !mainPanel; p = p->parent)
        mainPanel = dynamic_cast<MMCPanel*>(p);
}

// Column 1 gets what the others leave. With width 300, column 0 of 20, column 2 of 60, scale 1 and
// no appended column, it is 220 wide. Column 2 answers 240 here, the room beside it, not its own
// width.
int MRouteDescriptionTable::getColumnWidth(int column)
{
    const int width = bounds.width;
    const int64_t appended = appendColumn ? (int64_t)column3Width * scale : 0;
    if (column == 0)
        return Math::clampToInt((int64_t)column0Width * scale);
    if (column == 2)
        return width - column2Width;
    if (column == 3)
        return Math::clampToInt(appended);
    // column2Width is not multiplied, since layout has already scaled it. With the same skin
    // widths at scale 2 it is 120, so column 1 gets 300 - 120 - 40 = 140.
    return Math::clampToInt((int64_t)width - column2Width - (int64_t)column0Width * scale - appended);
}

int MRouteDescriptionTable::getColumnsWidth(int, int first, int count)
{
    // Column 2's own width is what the distance column takes.
    int64_t sum = 0;
    // With own widths of 20, 220 and 60, columns 0 to 2 add up to the table's 300;
    // getColumnWidth(2) would break that sum.
    for (int c = first; c < first + count; ++c)
        sum += c == 2 ? column2Width : getColumnWidth(c);
    return Math::clampToInt(sum);
}

// All rows are equally high, sized for the longest instruction. Two rows with a line height of 16,
// scale 1, linesPerRowUnit 1 and linesPerRow 3 take 96 pixels.
int MRouteDescriptionTable::getRowsHeight(int, int, int count)
{
    // The line height comes from the skin: the product is taken in doubles (exact wherever an int holds it) and
    // stops at the int range.
    return ViewMath::truncInt(static_cast<double>(count) * lineHeight * scale * linesPerRowUnit * linesPerRow);
}

void MRouteDescriptionTable::setAppendColumn(bool on)
{
    appendColumn = on;
    // Makes layout treat the unchanged width as new; otherwise the column widths and line breaks
    // would stay as they were before the switch.
    lastWidth = -1;
    layout(bounds.width, bounds.height);
    updateLayout(true);
}

void MRouteDescriptionTable::setScale(int newScale)
{
    // Only 1 and 2 occur as scale: 5 becomes 2, and 0 or a negative value becomes 1. cellFont
    // relies on this.
    scale = newScale > 1 ? 2 : 1;
    lastWidth = -1;
    cellsPrepared = false;
    layout(bounds.width, bounds.height);
    updateLayout(true);
}

Font* MRouteDescriptionTable::cellFont()
{
    Font* plain = templates[0] ? templates[0]->font : nullptr;
    if (scale <= 1 || !plain)
        return plain;
    // One kept font is enough, because 2 is the only scale that gets here. If none can be had, the
    // plain font is used.
    if (!scaledFont && skinRP)
        scaledFont = skinRP->getFont(plain->getName(), plain->getStyle(), plain->getSize() * scale);
    return scaledFont ? scaledFont : plain;
}

MWTComponent* MRouteDescriptionTable::getCellTemplate(int, int column, int row)
{
    const int image = column == 0 ? 1 : 0;
    if (row != selectedRow)
        return templates[image];
    const bool focused = skinRP && skinRP->focusOwner == this;
    return templates[(focused ? 2 : 4) + image];
}

MWTComponent* MRouteDescriptionTable::createCell(MWTComponent* cellTemplate)
{
    // Icon cells are bare components because update draws their picture; the others are Labels,
    // which prepareCell needs for setting text.
    const bool image = cellTemplate && cellTemplate->name && cellTemplate->name->endsWith(u"_IMG");
    MWTComponent* cell = image ? new MWTComponent : new Label;
    createdChildren.addElement(cell);
    // The cell shares the table's skin under its template's keys.
    const String shared = String(u"#") + (cellTemplate && cellTemplate->name ? *cellTemplate->name : String());
    cell->initSkin(this, &shared);
    cell->flags &= ~FOCUSABLE;
    return cell;
}

String MRouteDescriptionTable::iconAt(int row)
{
    RouteSegments* segments = currentSegments();
    const int s = getSegmentIndex(row);
    if (!segments || s < 0)
        return String(u"EMPTY");
    const int node = segments->nodeType(s);
    // Node types 0 and 16 take their icon from the turn, others from the type itself: type 0 with
    // turn 3 gives "DIR_3", type 5 gives "TYPE_5".
    const String icon = node == 0 || node == 16 ? String(u"DIR_") + decimal(segments->turn(s))
                                                : String(u"TYPE_") + decimal(node);
    // The name is tested with the suffix "_S0" but returned without it, so the caller has to
    // append it again.
    return getSkinRect(icon + u"_S0") ? icon : String(u"EMPTY");
}

void MRouteDescriptionTable::prepareCell(int, MWTComponent* cell, int column, int row)
{
    // Once the route has been replaced, the old rows no longer fill cells until buildRows has run
    // again.
    if (!rowsAreCurrent() || row < 0 || row >= getRowCount())
        return;
    // The icon cell shows the row's surface; update draws the icon over it.
    if (column == 0)
        return;
    Label* label = dynamic_cast<Label*>(cell);
    if (!label)
        return;
    const size_t r = static_cast<size_t>(row);
    // Any column other than 1 and 2 shows the row number; in practice that is the appended column
    // 3.
    const String& text = column == 1 ? instructions[r] : column == 2 ? distances[r] : rowNumbers[r];
    label->setText(&text, cellFont());
}

void MRouteDescriptionTable::update(Graphics& g, bool force)
{
    // The base draws the cells first; icons drawn earlier would be covered by the cells' surfaces.
    ListBase::update(g, force);
    if ((!isVisible() && !force) || !body || !body->isVisible() || !skin || !skin->image || !rowsAreCurrent())
        return;
    // Only rows in the body's present range are drawn, cut off at the row count in case that range
    // reaches past the last row.
    for (int row = body->firstRow; row < body->endRow && row < getRowCount(); ++row) {
        const MWTComponent* cell = body->cellAt(0, row);
        Rectangle* icon = getSkinRect(iconAt(row) + u"_S0");
        if (!icon)
            icon = getSkinRect(String(u"EMPTY_S0"));
        if (cell && icon)
            drawCellIcon(g, *body, *cell, *skin->image, *icon, scale);
    }
}

bool MRouteDescriptionTable::cellEvent(int, int, int row, int id, MWTComponent*, int, int, bool, Object*, Event*)
{
    // Only the release selects, but every cell event counts as handled. Releasing on the row
    // already selected leads selectRow to the route overview.
    if (id == Event::MOUSE_UP)
        selectRow(row, SELECT_ACTIVATE, true);
    return true;
}

RouteSegments* MRouteDescriptionTable::currentSegments()
{
    ServiceContext* services = mainPanel ? mainPanel->getServiceContext() : nullptr;
    RouteAnswer* answer = services ? dynamic_cast<RouteAnswer*>(services->getRouteAnswer()) : nullptr;
    return answer ? answer->getSegments() : nullptr;
}

// Compares addresses only, so builtFrom may be a route that no longer exists; it must not be
// dereferenced before this test has passed. With nothing built the answer is false, even when
// there is no route either.
bool MRouteDescriptionTable::rowsAreCurrent() { return builtFrom && currentSegments() == builtFrom; }

String MRouteDescriptionTable::distanceAndTime(const UnitSystem& units, int metres, int seconds, bool twoLines)
{
    String text = units.formatDistance(static_cast<float>(metres));
    text.append(twoLines ? u"\n" : u" / ");
    // Seconds left over are dropped: 3725 seconds are 62 minutes and read "1h 2min", and 59
    // seconds read "0min".
    const int minutes = seconds / 60;
    if (minutes < 60)
        return text + decimal(minutes) + u"min";
    return text + decimal(minutes / 60) + u"h " + decimal(minutes % 60) + u"min";
}

void MRouteDescriptionTable::buildRows()
{
    RouteSegments* segments = currentSegments();
    // Leaves before clearRows, so without a route the old rows stay stored, though rowsAreCurrent
    // no longer accepts them.
    if (!segments)
        return;
    clearRows();
    // Has to be set before buildDescriptions, which does nothing while the rows do not belong to
    // the current route.
    builtFrom = segments;
    const UnitSystem units(metric ? 0 : 1);
    const int n = segments->count();
    rowSegments.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        rowNumbers.push_back(decimal(getRowCount() + 1));
        // The first row gets an empty text to keep the vectors in step with the rows. The last
        // row's text also serves setInfoLine as the figure for the whole route.
        distances.push_back(i == 0 ? String()
                                   : distanceAndTime(units, segments->totalLength(i), segments->totalDuration(i),
                                                     twoLines));
        rowSegments.push_back(i);
    }
    // Comes before updateLayout because it settles linesPerRow, from which the row height follows.
    buildDescriptions();
    updateLayout(true);
    cellsPrepared = false;
}

void MRouteDescriptionTable::buildDescriptions()
{
    if (!rowsAreCurrent())
        return;
    // Three lines are the least a row gets; instructions of 2, 5 and 4 lines make every row five
    // lines high.
    linesPerRow = 3;
    instructions.clear();
    // A charWidth of 108 at scale 1 gives about 10 pixels per character, so a column of 225 pixels
    // breaks after 22 characters. The lower bound of 1 prevents a division by zero.
    const double perCharacter = std::max(charWidth, 1) * scale * CHARACTER_FACTOR;
    const String blank(u" ");
    TextBreaker breaker(static_cast<int>(getColumnWidth(1) / perCharacter), &blank);
    for (int i = 0; i < builtFrom->count(); ++i) {
        String formatted;
        MarkupFormatter::format(builtFrom->instruction(i), formatted, metric ? 0 : 1, true);
        int lineCount = 1;
        String* wrapped = breaker.breakText(&formatted, lineCount, nullptr);
        // An entry is added even when the breaker returns null, so that the index stays the
        // segment's. The returned string belongs to this method, which deletes it after copying.
        instructions.push_back(wrapped ? *wrapped : String());
        delete wrapped;
        linesPerRow = std::max(linesPerRow, lineCount);
    }
}

void MRouteDescriptionTable::clearRows()
{
    rowNumbers.clear();
    instructions.clear();
    distances.clear();
    rowSegments.clear();
    // Otherwise the label would go on showing a distance from the rows just removed.
    if (infoLabel) {
        const String empty;
        infoLabel->setText(&empty, nullptr);
    }
}

int MRouteDescriptionTable::getSegmentIndex(int row)
{
    // An index outside the rows gives -1, which iconAt turns into the "EMPTY" icon.
    return row >= 0 && row < static_cast<int>(rowSegments.size()) ? rowSegments[static_cast<std::size_t>(row)] : -1;
}

void MRouteDescriptionTable::layout(int w, int h)
{
    // The instructions are broken again only for a new width; setters that change the columns
    // force this by setting lastWidth to -1.
    if (w > 0 && w != lastWidth) {
        lastWidth = w;
        // Column widths from the skin may lie anywhere in the int range: the room left is reckoned in 64 bits.
        const int64_t skinWidth = (int64_t)column2Skin * scale;
        // The text room in characters, with charWidth counted in tenths of a pixel: (300 - 20 -
        // 60) * 10 / 100 gives 22. The widths of columns 0 and 3 do not depend on column2Width, so
        // they can be used before it is set.
        const int64_t rest = ((int64_t)w - getColumnWidth(0) - getColumnWidth(3) - skinWidth) * 10 /
                             ((int64_t)std::max(charWidth, 1) * scale);
        // If too little text would fit, the distance column is dropped and column 1 gets its room.
        column2Width = rest < MIN_TEXT_CHARACTERS ? 0 : Math::clampToInt(skinWidth);
        // Needs the new column2Width for the wrap width, and must precede the base layout, which
        // works with the row height that results.
        buildDescriptions();
    }
    ListBase::layout(w, h);
}

bool MRouteDescriptionTable::prepareCells()
{
    // Without a template or font no cell can be drawn, so paint skips the whole list until both
    // exist.
    if (!templates[0] || !cellFont())
        return false;
    if (!cellsPrepared) {
        cellsPrepared = true;
        updateLayout(false);
    }
    return true;
}

void MRouteDescriptionTable::paint(Graphics& g)
{
    if (!prepareCells())
        return;
    ListBase::paint(g);
}

void MRouteDescriptionTable::setInfoLine(int row)
{
    if (!infoLabel)
        return;
    String line;
    // Row 0, and -1 for no selection, show the title with the last row's distance; later rows show
    // the prefix with their own.
    if (row <= 0) {
        line = title + u" " + (distances.empty() ? String() : distances.back());
    } else {
        line = prefix + u" " + (row < getRowCount() ? distances[static_cast<size_t>(row)] : String());
    }
    const String shown = oneLine(line);
    infoLabel->setText(&shown, nullptr);
    infoLabel->repaint();
}

void MRouteDescriptionTable::selectRow(int row, int mode, bool scroll)
{
    // Activating the selected row again shows the whole route; the mode is then lowered so that
    // the listener is not told of a row to go to.
    if (mode == SELECT_ACTIVATE && row == selectedRow) {
        showRouteOverview();
        mode = SELECT_ONLY;
    } else {
        // Choosing a row in any other way lets the next repeated activation fit the map again.
        overviewDone = false;
    }
    selectedRow = row;
    if (scroll && row >= 0 && row < getRowCount())
        ensureCellVisible(0, row);
    setInfoLine(row);
    updateLayout(true);
    // The listener gets the row as x, the key that led here as y (0 if none) and a flag that is
    // true only for an activation. Clearing lastKey afterwards keeps an old key out of a later
    // report.
    if (mode != SELECT_ONLY && listener)
        listener->handleSkinEvent(EVENT_ROW, this, row, lastKey, mode == SELECT_ACTIVATE, nullptr, nullptr);
    lastKey = 0;
}

void MRouteDescriptionTable::showRouteOverview()
{
    setInfoLine(0);
    // The info line is set on every call, but the map is fitted only once until selectRow clears
    // overviewDone.
    if (overviewDone || !mainPanel)
        return;
    overviewDone = true;
    MapTransform* view = mainPanel->getMapView();
    if (!view)
        return;
    RoutePainter* painter = mainPanel->getRoutePainter();
    if (const Rectangle* r = painter ? painter->getRouteBounds() : nullptr) {
        // The route may lie at the int ends: its margin is added in 64 bits and held within the int range.
        const int64_t m = view->screenToMapLength(OVERVIEW_MARGIN);
        // The margin was measured at the scale before this fit. A route from x 100 with width 50
        // and a margin of 5 is fitted from 95 to 155.
        view->fitBounds(Math::clampToInt(r->x - m), Math::clampToInt(r->y - m),
                        Math::clampToInt(static_cast<int64_t>(r->x) + r->width + m),
                        Math::clampToInt(static_cast<int64_t>(r->y) + r->height + m), 0);
    }
    // Follows the fit, which sets the extent anew. Without route bounds it changes the present
    // view instead.
    view->zoomBy(OVERVIEW_EXTENT);
    if (mainPanel->maplet && mainPanel->maplet->canvas)
        mainPanel->maplet->canvas->freeze(false, UNFREEZE_TIME, 0);
    mainPanel->setMapView(view);
}

int MRouteDescriptionTable::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                            Event* event)
{
    if (id != Event::KEY_PRESSED || !event || source != this)
        return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
    const int key = event->key;
    const int last = getRowCount() - 1;
    int row = selectedRow;
    bool navigation = true;
    switch (key) {
    case KEY_DOWN:
        // Stops at the last row. With nothing selected (-1) both Down and Up lead to row 0.
        row = std::min(row + 1, last);
        break;
    case KEY_UP:
        row = std::max(row - 1, 0);
        break;
    case KEY_HOME:
        row = 0;
        break;
    case KEY_END:
        row = last;
        break;
    default:
        navigation = false;
        break;
    }
    // Stored before selectRow runs, which hands it to the listener.
    lastKey = key;
    // In an empty table last is -1, so no move is made. Moves by key only report the row;
    // activating takes Enter or the action key.
    if (last >= 0 && row != selectedRow) {
        selectRow(row, SELECT_REPORT, true);
        return 1;
    }
    if (key == KEY_ENTER || key == KEY_ACTION) {
        // The row is already the selected one, so this leads to the route overview.
        selectRow(selectedRow, SELECT_ACTIVATE, true);
        return 1;
    }
    // A navigation key that cannot move further, such as Down on the last row, is consumed and
    // does not reach the base class.
    if (navigation)
        return 1;
    return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
}
