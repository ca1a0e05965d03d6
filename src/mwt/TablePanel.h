// The viewport of a table: shows the cells that fall into its area at the current scroll offsets, takes them from
// one pool per cell template, hands its cells' events to the table and turns navigation keys into scroll requests.
#pragma once

#include "mbase/Hashtable.h"
#include "mwt/MWTComponent.h"

class ListBase;

class TablePanel : public MWTComponent {
public:
    enum { BODY = 0, ROW_HEADER = 1, COLUMN_HEADER = 2 };

    TablePanel();
    ~TablePanel() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void layout(int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Rebuilds the cells on show for the scroll offsets, pulling offsets beyond the content back.
    void setOffsets(int x, int y);
    // The cell on show at a column and row, or null.
    MWTComponent* cellAt(int column, int row) const;
    // Cells made for every template so far.
    int pooledCells() const;

    int xOffset = 0;
    int yOffset = 0;
    int kind = BODY;
    int firstColumn = 0;
    int firstRow = 0;
    int endColumn = 0;
    int endRow = 0;
    int lastWidth = -1;
    int lastHeight = -1;
    ListBase* owner = nullptr;
    // [column - firstColumn][row - firstRow]; the cells are not owned.
    MWTComponent** cells = nullptr;
    // Template to CellPool, owned.
    Hashtable pools;
    // Left edge of the first visible column and top edge of the first visible row (0 or negative).
    int startX = 0;
    int startY = 0;

private:
    // One axis of the rebuild: first, end and start of the visible columns (or rows) for the offset.
    void fit(bool columns, int& offset, int& first, int& end, int& start);
    void deletePools();
    void endPressesOffShow();
};
