// The table of found places under the map.
#include "peloxmc/MLocationTable.h"

#include "mawt/Event.h"
#include "peloxmc/MMCLocation.h"

namespace {

constexpr int KEY_ENTER = 13;

} // namespace

MLocationTable::~MLocationTable()
{
    for (Row& row : rows)
        delete row.item;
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
