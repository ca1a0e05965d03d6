// The check-box table of the point-of-interest groups: one row per group of the skin's "T_POIGROUP_IDS", with the
// group's check box, its name and up to three symbols; a tap, Enter or the action key on a row switches the group.
#pragma once

#include "mbase/Vector.h"
#include "platform/PlatformTypes.h"
#include "mwt/ListBase.h"
#include "peloxmc/MMCSymbolLoader.h"
#include "peloxmc/PoiGroupList.h"

class ClientConfig;
class Graphics;
class MMCLocation;

class PoiGroupTable : public ListBase {
public:
    // Column 0 the check box, 1 the name, 2 to 4 the symbols.
    static constexpr int COLUMNS = 5;
    static constexpr int SYMBOLS = 3;
    // Reported to the owner for a selection: the row, the last key code and whether the row was switched.
    static constexpr int EVENT_SELECTED = 701;
    // Posted to the table itself once every symbol of its rows has arrived.
    static constexpr int EVENT_SYMBOLS_ARRIVED = -701;

    PoiGroupTable();
    // Stops the symbol loader before the symbols go.
    ~PoiGroupTable() override;

    // The table's skin, the six cell templates, the row height and column widths, and the groups of
    // "T_POIGROUP_IDS"; the table takes the focus, its scroll bar does not.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Up, down, home and end move the selection; Enter and the action key switch the selected row's group.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The table, then each symbol over its cell (a symbol still loading draws nothing).
    void update(Graphics& g, bool force) override;

    int getColumnCount() override { return COLUMNS; }
    int getRowCount() override { return rowNames.size(); }
    int getColumnsWidth(int kind, int first, int count) override;
    int getRowsHeight(int, int, int count) override;
    // The "_SEL" template for the selected row: the check-box ones in column 0, the name ones in column 1, the
    // image ones in the others.
    MWTComponent* getCellTemplate(int kind, int column, int row) override;
    MWTComponent* createCell(MWTComponent* cellTemplate) override;
    // Column 0 shows the group's state as its selected flag, column 1 the name; the symbol columns are drawn by
    // update.
    void prepareCell(int kind, MWTComponent* cell, int column, int row) override;
    // A released pen selects the row and switches its group.
    bool cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                   Event* event) override;

    // Appends a row; the table takes the items (null: none).
    void addRow(const String& name, MMCLocation* first, MMCLocation* second, MMCLocation* third);
    // mode 2 switches the row's group; with notify the row is scrolled into view; mode 1 or 2 reports the
    // selection to the owner.
    void select(int row, int mode, bool notify);
    // No rows, no symbols, no selection.
    void clear();
    // Every group shown.
    void showAll();
    // The rows of the groups, their states read from "hidelayers" (config may be null: every group shown), their
    // symbols loading in the background; the first row selected.
    void setGroups(ClientConfig* config);

    PoiGroupList& getGroups() { return groups; }
    int getSelected() const { return selected; }
    // The symbol shown at a symbol column (2 to 4) of a row, or null.
    MMCLocation* symbolAt(int column, int row) const;
    // The symbol number of an id: decimal digits only, 0 to 32767; -1 for anything else.
    static int symbolNumber(const String& id);

    int selected = -1;
    // The key code of the key being handled, cleared after each selection.
    int lastKey = 0;
    int rowHeight = 22;
    // Strings, owned.
    Vector rowNames{8};
    // Per symbol column, one item per row (null for none); owned.
    Vector symbolColumns[SYMBOLS]{Vector(8), Vector(8), Vector(8)};
    PoiGroupList groups;
    MWTComponent* checkTemplate = nullptr;
    MWTComponent* checkSelectedTemplate = nullptr;
    MWTComponent* nameTemplate = nullptr;
    MWTComponent* nameSelectedTemplate = nullptr;
    MWTComponent* imageTemplate = nullptr;
    MWTComponent* imageSelectedTemplate = nullptr;
    int checkWidth = 20;
    int nameWidth = 20;
    int symbolWidth = 32;
    // Waits for the rows' symbols; declared last so that it stops before the symbols are deleted.
    MMCSymbolLoader loader;
    // The loader's current run (0: none), and whether it has seen every symbol arrive: only then are the symbols
    // drawn, as the loader no longer touches them.
    MWORD ticket = 0;
    bool symbolsReady = false;

private:
    // The skin's number under key, else fallback.
    int skinNumber(const MCHAR* key, int fallback);
    void deleteSymbols();
};
