// A table's viewport and its cell pools.
#include "mwt/TablePanel.h"

#include <algorithm>
#include <cstdint>

#include "mawt/Event.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Math.h"
#include "mwt/CellPool.h"
#include "mwt/ListBase.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Scrollbar.h"

TablePanel::TablePanel() : pools(50, 1.5) {}

TablePanel::~TablePanel()
{
    deletePools();
    delete[] cells;
}

void TablePanel::deletePools()
{
    HashtableEnumeration all;
    pools.elements(all);
    while (all.hasMoreElements())
        delete static_cast<CellPool*>(all.nextElement());
    pools.clear(false, false);
}

bool TablePanel::instanceof(int classId) const
{
    return classId == OID_TABLEPANEL || MWTComponent::instanceof(classId);
}

void TablePanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    owner = dynamic_cast<ListBase*>(newParent);
    flags |= CLIP_CHILDREN | FOCUSABLE;
}

void TablePanel::layout(int w, int h)
{
    if (w < 0 || (w == lastWidth && h == lastHeight))
        return;
    lastWidth = w;
    lastHeight = h;
    setOffsets(xOffset, yOffset);
}

void TablePanel::fit(bool columns, int& offset, int& first, int& end, int& start)
{
    const int count = columns ? owner->getColumnCount() : owner->getRowCount();
    const int extent = columns ? bounds.width : bounds.height;
    auto size = [&](int i) { return columns ? owner->getColumnsWidth(kind, i, 1) : owner->getRowsHeight(kind, i, 1); };
    // Sizes come from the model (a list's row height from its skin): edges are summed in 64 bits.
    for (;;) {
        int64_t edge = 0;
        first = 0;
        // The first column whose right edge lies beyond the offset.
        while (first < count) {
            const int w = size(first);
            if (edge + w > offset)
                break;
            edge += w;
            ++first;
        }
        start = Math::clampToInt(edge - offset);
        edge = start;
        end = first;
        while (end < count) {
            edge += size(end++);
            if (edge > extent)
                break;
        }
        if (edge >= extent || offset == 0)
            return;
        // The content does not reach the far edge: pull the offset back until it ends there, its last pixel shown.
        offset = (int)std::max<int64_t>(0, offset - (extent - edge));
    }
}

void TablePanel::setOffsets(int x, int y)
{
    firstColumn = firstRow = 0;
    endColumn = endRow = 1;
    startX = startY = 0;
    if (!owner)
        return;
    if (kind != ROW_HEADER) {
        xOffset = x;
        fit(true, xOffset, firstColumn, endColumn, startX);
    }
    if (kind != COLUMN_HEADER) {
        yOffset = y;
        fit(false, yOffset, firstRow, endRow, startY);
    }
    // The cell under the pointer, perhaps held by the stylus, leaves with the others: it keeps the pointer when it is
    // on show again, so that the release still reaches it.
    MWTComponent* hovered = hoverChild;
    for (int i = children.size() - 1; i >= 0; --i)
        detachChild(static_cast<MWTComponent*>(children.elementAt(i)));
    delete[] cells;
    const int columns = endColumn - firstColumn, rows = endRow - firstRow;
    cells = new MWTComponent*[columns * rows > 0 ? columns * rows : 1]();
    HashtableEnumeration all;
    pools.elements(all);
    while (all.hasMoreElements())
        static_cast<CellPool*>(all.nextElement())->reset();
    int64_t cx = startX;
    for (int c = firstColumn; c < endColumn; ++c) {
        const int w = owner->getColumnsWidth(kind, c, 1);
        int64_t cy = startY;
        for (int r = firstRow; r < endRow; ++r) {
            const int h = owner->getRowsHeight(kind, r, 1);
            MWTComponent* cell = nullptr;
            if (MWTComponent* cellTemplate = owner->getCellTemplate(kind, c, r)) {
                CellPool* pool = static_cast<CellPool*>(pools.get(cellTemplate));
                if (!pool) {
                    pool = new CellPool;
                    pools.put(cellTemplate, pool, false, false);
                }
                cell = pool->next();
                if (!cell && (cell = owner->createCell(cellTemplate)))
                    pool->add(cell);
            }
            if (cell) {
                cells[(c - firstColumn) * rows + (r - firstRow)] = cell;
                owner->prepareCell(kind, cell, c, r);
                cell->setBounds(Math::clampToInt(cx), Math::clampToInt(cy), w, h);
                addChild(cell, -1);
                cell->setLayer(2);
                cell->listener = this;
                cell->flags |= VISIBLE;
            }
            cy += h;
        }
        cx += w;
    }
    if (hovered && hovered->parent == this)
        hoverChild = hovered;
    endPressesOffShow();
}

void TablePanel::endPressesOffShow()
{
    // A held cell that is no longer on show never hears the release: its press ends as for a widget taken out of the
    // tree, so that once on show again it neither looks pressed nor takes the next press meant for another widget.
    HashtableEnumeration all;
    pools.elements(all);
    while (all.hasMoreElements()) {
        const Vector& made = static_cast<CellPool*>(all.nextElement())->cells;
        for (int i = 0; i < made.size(); ++i) {
            MWTComponent* cell = static_cast<MWTComponent*>(made.elementAt(i));
            if (cell->parent != this)
                dropPressesDown(cell);
        }
    }
}

MWTComponent* TablePanel::cellAt(int column, int row) const
{
    if (!cells || column < firstColumn || column >= endColumn || row < firstRow || row >= endRow)
        return nullptr;
    return cells[(column - firstColumn) * (endRow - firstRow) + (row - firstRow)];
}

int TablePanel::pooledCells() const
{
    int n = 0;
    HashtableEnumeration all;
    pools.elements(all);
    while (all.hasMoreElements())
        n += static_cast<CellPool*>(all.nextElement())->size();
    return n;
}

int TablePanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (owner && source && source != this) {
        for (int c = firstColumn; c < endColumn; ++c)
            for (int r = firstRow; r < endRow; ++r)
                if (cellAt(c, r) == source && owner->cellEvent(kind, c, r, id, source, x, y, flag, arg, event))
                    return 1;
    }
    if (id == Event::KEY_PRESSED && event && owner
        && Scrollbar::scrollByKey(*event, owner->verticalScrollbar, owner->horizontalScrollbar, false))
        return 1;
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}
