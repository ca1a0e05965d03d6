// The table of found places under the map: one row per place with its name, its description, its map point and
// its symbol item, the selected row, and a hold that turns the next tap on the selected row into a confirmation.
#pragma once

#include <map>
#include <vector>

#include "mbase/String.h"
#include "mwt/List.h"

class MMCLocation;

class MLocationTable : public List {
public:
    MLocationTable() = default;
    // Deletes the rows' items.
    ~MLocationTable() override;

    // Each shown row's image (the skin rectangle named imageName, selectedImageName for the selected row), the
    // rows' cells over them, then each shown row's symbol from its strip at the row's left, vertically centred.
    void update(Graphics& g, bool force) override;
    // Remembers which row a cell shows, for the symbols.
    void prepareCell(int kind, MWTComponent* cell, int column, int row) override;
    // A tap on the selected row while the hold is set reports a repeated selection (701 with the flag set); any
    // other tap selects its row and reports a first selection.
    // Enter goes to the listener (the list's owner confirms the selected row); other keys move as in a list.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    bool cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                   Event* event) override;

    // Appends a row; the table owns item (may be null).
    virtual void addRow(const String& name, const String& description, int mapX, int mapY, int imageIndex,
                        MMCLocation* item);
    // Selects row (outside the rows: none), scrolled into view when scroll, reported as a first selection when
    // notify.
    virtual void selectRow(int row, bool scroll, bool notify);
    // Removes every row and deletes its item.
    virtual void clearRows();
    // The next tap on the selected row counts as a repeated selection.
    virtual void hold();
    // The rows are complete: the table lays itself out.
    virtual void endFilling();
    // The item of the selected row, or null.
    virtual MMCLocation* getSelectedItem();
    // The map point of row (false when there is no such row).
    bool mapPoint(int row, int& x, int& y) const;
    MMCLocation* itemAt(int row) const;

    // Pixels between a row's left and its symbol.
    static constexpr int SYMBOL_INSET = 2;

    // Skin image names of ordinary and selected rows.
    String imageName;
    String selectedImageName;
    bool holdFlag = false;
    // Set on the UI thread once the icons the rows wait for have arrived; until then a loader may still be filling
    // the items' strips on its own thread, and no symbol is drawn.
    bool symbolsReady = false;
    // The place distances are measured from; cleared for answers that have none.
    bool hasReference = false;
    int referenceX = 0;
    int referenceY = 0;

private:
    struct Row {
        int mapX;
        int mapY;
        int imageIndex;
        MMCLocation* item;
    };
    // The row a cell in the body shows and the cell's place in the table; false when it shows none.
    bool shownRow(const MWTComponent* cell, int& row, int& x, int& y);

    std::vector<Row> rows;
    // The row each cell showed last; read only for cells that are still in the body.
    std::map<const MWTComponent*, int> cellRows;
};
