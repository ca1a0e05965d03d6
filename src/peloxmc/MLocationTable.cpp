// The table of found places under the map.
#include "peloxmc/MLocationTable.h"

#include "mawt/Event.h"
#include "mutil/MImageLib.h"
#include "mwt/ImageResource.h"
#include "mwt/Skin.h"
#include "mwt/TablePanel.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MMCSymbolImageLib.h"

namespace {

constexpr int KEY_ENTER = 13;
// Full alpha of a strip's drawing.
constexpr int OPAQUE = 256;

} // namespace

MLocationTable::~MLocationTable()
{
    for (Row& row : rows)
        delete row.item;
}

void MLocationTable::prepareCell(int kind, MWTComponent* cell, int column, int row)
{
    List::prepareCell(kind, cell, column, row);
    cellRows[cell] = row;
}

bool MLocationTable::shownRow(const MWTComponent* cell, int& row, int& x, int& y)
{
    auto shown = cellRows.find(cell);
    if (!cell->isVisible() || shown == cellRows.end() || shown->second < 0 || shown->second >= getRowCount())
        return false;
    row = shown->second;
    x = cell->bounds.x;
    y = cell->bounds.y;
    for (const MWTComponent* p = body; p && p != this; p = p->parent) {
        x += p->bounds.x;
        y += p->bounds.y;
    }
    return true;
}

void MLocationTable::update(Graphics& g, bool force)
{
    const bool shown = (isVisible() || force) && body;
    // The rows' images lie under the cells, which draw only their texts over them.
    for (int i = 0; shown && skin && skin->image && i < body->children.size(); ++i) {
        const MWTComponent* cell = static_cast<const MWTComponent*>(body->children.elementAt(i));
        int row = 0, x = 0, y = 0;
        if (!shownRow(cell, row, x, y))
            continue;
        if (Rectangle* image = getSkinRect(row == selected ? selectedImageName : imageName))
            skin->image->drawRegion(image, &g, x, y, OPAQUE);
    }
    List::update(g, force);
    // The items are drawn through the skin's strip once an item has put its stand-in in front of it; the plain
    // strip would draw an area of the skin's picture instead.
    if (!shown || !symbolsReady || !skin || !skin->image || !skin->image->instanceof(OID_MMCSYMBOLIMAGELIB))
        return;
    for (int i = 0; i < body->children.size(); ++i) {
        const MWTComponent* cell = static_cast<const MWTComponent*>(body->children.elementAt(i));
        int row = 0, x = 0, y = 0;
        if (!shownRow(cell, row, x, y))
            continue;
        MMCLocation* item = itemAt(row);
        // An item without its strip (none arrived, or no symbol) shows nothing.
        if (!item || item->symbol < 0 || !item->getImage() || item->width <= 0 || item->height <= 0)
            continue;
        y += (cell->bounds.height - item->height) / 2;
        // Rows scrolled partly out of the table keep their symbols inside it.
        if (y < 0 || y + item->height > bounds.height)
            continue;
        skin->image->drawRegion(item, &g, x + SYMBOL_INSET, y, OPAQUE);
    }
}

int MLocationTable::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                    Event* event)
{
    if (id == Event::KEY_PRESSED && event && event->key == KEY_ENTER && listener)
        return listener->handleSkinEvent(id, this, x, y, flag, arg, event);
    return List::handleSkinEvent(id, source, x, y, flag, arg, event);
}

bool MLocationTable::cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag,
                               Object* arg, Event* event)
{
    if (id != Event::MOUSE_UP || row < 0 || row >= getRowCount())
        return List::cellEvent(kind, column, row, id, source, x, y, flag, arg, event);
    const bool repeated = holdFlag && row == selected;
    selected = row;
    ensureCellVisible(0, row);
    updateLayout(true);
    if (listener)
        listener->handleSkinEvent(SELECTED_EVENT, this, row, 0, repeated, nullptr, nullptr);
    return true;
}

void MLocationTable::addRow(const String& name, const String& description, int mapX, int mapY, int imageIndex,
                            MMCLocation* item)
{
    String text(name);
    if (description.length() > 0 && !description.equals(&name))
        text.append(u"  ").append(description);
    addItem(text, nullptr);
    rows.push_back({mapX, mapY, imageIndex, item});
}

void MLocationTable::selectRow(int row, bool scroll, bool notify)
{
    if (scroll)
        ensureCellVisible(0, row);
    selected = row;
    updateLayout(true);
    if (notify && listener)
        listener->handleSkinEvent(SELECTED_EVENT, this, row, 0, false, nullptr, nullptr);
}

void MLocationTable::clearRows()
{
    for (Row& row : rows)
        delete row.item;
    rows.clear();
    holdFlag = false;
    symbolsReady = false;
    removeAll();
}

void MLocationTable::hold() { holdFlag = true; }

void MLocationTable::endFilling()
{
    measured = false;
    updateLayout(true);
}

MMCLocation* MLocationTable::getSelectedItem() { return itemAt(selected); }

MMCLocation* MLocationTable::itemAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row].item : nullptr;
}

bool MLocationTable::mapPoint(int row, int& x, int& y) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return false;
    x = rows[row].mapX;
    y = rows[row].mapY;
    return true;
}
