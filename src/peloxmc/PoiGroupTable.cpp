// The check-box table of the point-of-interest groups.
#include "peloxmc/PoiGroupTable.h"

#include <cstdint>

#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mutil/MImageLib.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Scrollbar.h"
#include "mwt/SelectByKey.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"
#include "mwt/TablePanel.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/CellIcon.h"
#include "peloxmc/LoaderTickets.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/PoiGroup.h"

namespace {

constexpr int LOG_ERROR = 4;

void setCellText(MWTComponent* cell, const String& text)
{
    // Only an LIButton that has a label can take the text; any other cell is left as it is.
    if (cell->instanceof(OID_LIBUTTON) && static_cast<LIButton*>(cell)->label)
        static_cast<LIButton*>(cell)->label->setText(&text, nullptr);
}

} // namespace

PoiGroupTable::PoiGroupTable() = default;

PoiGroupTable::~PoiGroupTable()
{
    // The loader works on symbols it does not own, so it is stopped and its ticket given up before
    // deleteSymbols frees them.
    loader.clear();
    LoaderTickets::drop(ticket);
    rowNames.removeAllElements(true);
    deleteSymbols();
}

void PoiGroupTable::deleteSymbols()
{
    for (Vector& column : symbolColumns)
        column.removeAllElements(true);
}

int PoiGroupTable::skinNumber(const MCHAR* key, int fallback)
{
    // NO_INT is how the skin reports a number it does not define; a defined 0 is kept and does not
    // give way to the fallback.
    const int value = getSkinInt(keyPrefix + key);
    return value == NO_INT ? fallback : value;
}

void PoiGroupTable::initSkin(MWTComponent* newParent, const String* skinName)
{
    ListBase::initSkin(newParent, skinName);
    MWTComponent** templates[] = {&nameTemplate,  &nameSelectedTemplate,  &checkTemplate,
                                  &checkSelectedTemplate, &imageTemplate, &imageSelectedTemplate};
    const MCHAR* names[] = {u"LR_REFCELL",         u"LR_REFCELL_SEL",    u"LR_REFCELL4CHECKBOX",
                            u"LR_REFCELL4CHECKBOX_SEL", u"LR_REFCELL_IMG", u"LR_REFCELL_SEL_IMG"};
    // The two arrays run in parallel: entry i of names creates the child stored through entry i of
    // templates. An added template needs its place in both, and the loop bound raised.
    for (int i = 0; i < 6; ++i)
        *templates[i] = createChildNoInit(String(names[i]));
    listener = newParent;
    flags |= FOCUSABLE;
    // Body and scroll bar give up the focus so that key events come to the table, whose
    // handleSkinEvent moves the selection.
    if (body)
        body->flags &= ~FOCUSABLE;
    if (verticalScrollbar)
        verticalScrollbar->flags &= ~FOCUSABLE;
    rowHeight = skinNumber(u"ROWHEIGHT", 22);
    checkWidth = skinNumber(u"COLWIDTH0", 20);
    nameWidth = skinNumber(u"COLWIDTH1", 20);
    symbolWidth = skinNumber(u"COLWIDTH2", 32);
    if (const String* definition = getSkinString(keyPrefix + u"T_POIGROUP_IDS"))
        groups.parse(*definition);
    updateLayout(true);
}

int PoiGroupTable::getColumnsWidth(int, int first, int count)
{
    // Widths come from the skin: summed in 64 bits and held at the int range.
    int64_t width = 0;
    // The check-box column is 2 wider than its skin width. With the default widths all five
    // columns give 22 + 20 + 3 * 32 = 138.
    for (int column = first; column < first + count; ++column)
        width += column == 0 ? (int64_t)checkWidth + 2 : column == 1 ? nameWidth : symbolWidth;
    return Math::clampToInt(width);
}

// The product is formed in 64 bits, since a large row height from the skin could overflow an int
// before the clamp.
int PoiGroupTable::getRowsHeight(int, int, int count) { return Math::clampToInt((int64_t)count * rowHeight); }

MWTComponent* PoiGroupTable::getCellTemplate(int, int column, int row)
{
    // The template depends on the selected row, so a change of selection needs a new layout to be
    // seen; select() asks for one.
    const bool chosen = row == selected;
    if (column == 0)
        return chosen ? checkSelectedTemplate : checkTemplate;
    if (column == 1)
        return chosen ? nameSelectedTemplate : nameTemplate;
    return chosen ? imageSelectedTemplate : imageTemplate;
}

MWTComponent* PoiGroupTable::createCell(MWTComponent* cellTemplate)
{
    const String templateName = cellTemplate->name ? *cellTemplate->name : String();
    // The template serves only as a name here: the cell is a new child made from the same skin
    // entry.
    MWTComponent* cell = createChildNoInit(templateName);
    if (!cell) {
        Log::getLog()->log(String(u"PoiGroupTable::createCell() failed for ") + templateName, LOG_ERROR);
        return nullptr;
    }
    cell->flags &= ~FOCUSABLE;
    return cell;
}

void PoiGroupTable::prepareCell(int, MWTComponent* cell, int column, int row)
{
    if (row < 0 || row >= rowNames.size())
        return;
    if (column == 0) {
        setCellText(cell, String());
        PoiGroup* group = row < groups.size() ? groups.groupAt(row) : nullptr;
        const bool shown = group && group->shown;
        // The bit is cleared as well as set, so the result does not depend on the state the cell
        // had before. The other flags stay as they are.
        cell->flags = shown ? (cell->flags | SELECTED) : (cell->flags & ~SELECTED);
    } else if (column == 1) {
        setCellText(cell, *static_cast<String*>(rowNames.elementAt(row)));
    }
}

bool PoiGroupTable::cellEvent(int, int, int row, int id, MWTComponent*, int, int, bool flag, Object*, Event*)
{
    // A release away from the row it began on switches nothing.
    if (id == Event::MOUSE_UP && flag)
        select(row, 2, true);
    return true;
}

MMCLocation* PoiGroupTable::symbolAt(int column, int row) const
{
    // Symbol columns start at 2, so column 2 reads list 0 and column 4 reads list 2.
    if (column < 2 || column >= COLUMNS)
        return nullptr;
    const Vector& items = symbolColumns[column - 2];
    return row >= 0 && row < items.size() ? static_cast<MMCLocation*>(items.elementAt(row)) : nullptr;
}

void PoiGroupTable::addRow(const String& name, MMCLocation* first, MMCLocation* second, MMCLocation* third)
{
    MMCLocation* items[] = {first, second, third};
    // Each column gets an entry even when it is null, which keeps the index in all three lists
    // equal to the row number.
    for (int k = 0; k < SYMBOLS; ++k)
        symbolColumns[k].addElement(items[k]);
    rowNames.addElement(new String(name));
}

void PoiGroupTable::select(int row, int mode, bool notify)
{
    // Row i stands for group i, so the row must exist in both lists before its group is switched.
    // Modes 0 and 1 leave the group alone.
    if (mode == 2 && row >= 0 && row < groups.size() && row < rowNames.size()) {
        PoiGroup* group = groups.groupAt(row);
        group->shown = !group->shown;
    }
    selected = row;
    if (notify && row >= 0)
        ensureCellVisible(0, row);
    updateLayout(true);
    // The owner is told after the switch and the new layout, so it finds the group in its new
    // state. The flag is true for mode 2, also when the row had no group to switch.
    if (mode != 0 && listener)
        listener->handleSkinEvent(EVENT_SELECTED, this, row, lastKey, mode == 2, nullptr, nullptr);
    // Cleared only after the owner has been given it, so a later tap with the pen does not report
    // an old key.
    lastKey = 0;
}

void PoiGroupTable::clear()
{
    // The loader borrows the symbols: it stops before they go.
    loader.clear();
    // Giving up the ticket and setting it to 0 makes an arrival event that is already posted fail
    // the comparison in handleSkinEvent, so it cannot mark the next rows' symbols as ready.
    LoaderTickets::drop(ticket);
    ticket = 0;
    symbolsReady = false;
    rowNames.removeAllElements(true);
    deleteSymbols();
    selected = -1;
    updateLayout(true);
}

void PoiGroupTable::showAll()
{
    // Only the states in memory change here; the setting and the map's layers follow when the
    // list's applySelection runs.
    for (int i = 0; i < groups.size(); ++i)
        groups.groupAt(i)->shown = true;
    updateLayout(true);
}

int PoiGroupTable::symbolNumber(const String& id)
{
    // Five digits at most keep the sum at 99999 or below, so the int cannot overflow.
    if (id.length() == 0 || id.length() > 5)
        return -1;
    int number = 0;
    for (int i = 0; i < id.length(); ++i) {
        if (id[i] < u'0' || id[i] > u'9')
            return -1;
        number = number * 10 + (id[i] - u'0');
    }
    // "00042" gives 42, while "40000" passes the length check and is turned down here.
    return number <= 32767 ? number : -1;
}

void PoiGroupTable::setGroups(ClientConfig* config)
{
    if (config)
        groups.loadSelection(*config);
    else
        showAll();
    // The old rows go before new ones are added, as addRow only appends and row numbers must match
    // group numbers.
    clear();
    for (int i = 0; i < groups.size(); ++i) {
        PoiGroup* group = groups.groupAt(i);
        MMCLocation* items[SYMBOLS] = {};
        for (int k = 0; k < SYMBOLS && k < group->symbolIds.size(); ++k) {
            // An id that is no symbol number shows the empty image, as a missing one does.
            const int number = symbolNumber(*static_cast<String*>(group->symbolIds.elementAt(k)));
            if (number < 0)
                continue;
            // addRow hands the item to the table's symbol column, which deletes it; the loader is
            // only lent the same pointer.
            items[k] = new MMCLocation;
            items[k]->init(skinRP, number);
        }
        addRow(group->name, items[0], items[1], items[2]);
        for (MMCLocation* item : items)
            loader.add(item);
    }
    Trigger* trigger = skinRP && skinRP->appContext ? skinRP->appContext->getTrigger() : nullptr;
    if (loader.items.size() > 0 && trigger) {
        // The ticket is stored before the loader starts, so the arrival event finds it in place.
        // Its number travels with the run and comes back as x.
        ticket = LoaderTickets::take(this, EVENT_SYMBOLS_ARRIVED);
        loader.start(trigger, LoaderTickets::arrived, ticket);
    }
    // Mode 1 reports the first row to the owner without switching its group.
    select(0, 1, true);
}

int PoiGroupTable::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == EVENT_SYMBOLS_ARRIVED && source == this) {
        if (skinRP)
            skinRP->lock();
        // The symbols take their strips here, on the UI thread: the loader's thread never touches them.
        if (ticket != 0 && static_cast<int>(ticket) == x) {
            // Reached only when x equals the ticket of the current run; an event from a run
            // stopped by clear() does not get here.
            loader.finish();
            symbolsReady = true;
            updateLayout(true);
        }
        if (skinRP)
            skinRP->unlock();
        // An outdated event is consumed too, so it does not go on to the base class.
        return 1;
    }
    if (id != Event::KEY_PRESSED || !event)
        return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
    // Stored before the key is evaluated, because select() runs inside selectByKey and passes the
    // code on to the owner.
    lastKey = event->key;
    if (selectByKey(event->key, selected, rowNames.size(), [this](int row, int mode) { select(row, mode, true); }))
        return 1;
    return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void PoiGroupTable::update(Graphics& g, bool force)
{
    // The base class draws the cells first; the symbols are then painted over them.
    ListBase::update(g, force);
    if (!(flags & VISIBLE) && !force)
        return;
    if (!body || !body->isVisible())
        return;
    // The empty image is a part of the skin's own image, given by this rectangle; without either,
    // cells with no symbol stay bare.
    Rectangle* empty = getSkinRect(keyPrefix + u"EMPTY_S0");
    MImageLib* skinImage = skin ? skin->image : nullptr;
    for (int column = 2; column < COLUMNS; ++column) {
        // Only the rows the body currently lays out are visited, with endRow itself left out.
        for (int row = body->firstRow; row < body->endRow; ++row) {
            MWTComponent* cell = body->cellAt(column, row);
            if (!cell)
                continue;
            MMCLocation* item = symbolAt(column, row);
            // symbolsReady is tested before the image is looked at, since until then the loader
            // may still be working on the item. An item that is not ready matches neither branch,
            // so the empty image does not stand in for it.
            if (item && symbolsReady && item->image)
                drawCellIcon(g, *body, *cell, *item->image, *item);
            else if (!item && empty && skinImage)
                drawCellIcon(g, *body, *cell, *skinImage, *empty);
        }
    }
}
