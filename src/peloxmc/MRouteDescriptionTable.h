// The route description: a scrolling table of the current route's segments with a turn or node icon, the wrapped
// driving instruction and the distance and time travelled up to the segment. Selecting a row shows a summary in the
// info label and tells the listener; activating the selected row again shows the whole route.
#pragma once

#include <cstddef>
#include <vector>

#include "mbase/String.h"
#include "mwt/ListBase.h"

class Font;
class Label;
class MMCPanel;
class RouteSegments;
class UnitSystem;

// The pen and keypad front-ends set the info label, the title and prefix texts and the character width.
class MRouteDescriptionTable : public ListBase {
public:
    // The table's report to its listener.
    static constexpr int EVENT_ROW = 701;
    // Key codes of the toolkit.
    static constexpr int KEY_HOME = 1000;
    static constexpr int KEY_END = 1001;
    static constexpr int KEY_UP = 1004;
    static constexpr int KEY_DOWN = 1005;
    static constexpr int KEY_ENTER = 13;
    static constexpr int KEY_ACTION = 167;
    // Selection modes of selectRow.
    static constexpr int SELECT_ONLY = 0;
    static constexpr int SELECT_REPORT = 1;
    static constexpr int SELECT_ACTIVATE = 2;
    // The fewest characters the text column must hold for the distance column to show.
    static constexpr int MIN_TEXT_CHARACTERS = 20;

    MRouteDescriptionTable();
    // Empties the rows and gives the cell font back.
    ~MRouteDescriptionTable() override;

    // The table's skin, then the six cell templates (made when the skin has none), the three column widths
    // ("PIXELWIDTH_COL0", "PIXELWIDTH_COL2", and "PIXELWIDTH_COL3" of the appended column, 24 when absent) and the
    // line height ("ROWHEIGHT", 16 when absent). The main panel is the nearest client panel above the table unless
    // one was set.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A new positive width shows the distance column only when the text column holds at least 20 characters, and
    // wraps the instructions anew; then the table's layout.
    void layout(int w, int h) override;
    // Paints once the cells have their font.
    void paint(Graphics& g) override;
    // The cells, then each row's turn or node icon centred in its icon cell, at the table's scale.
    void update(Graphics& g, bool force) override;
    // Down, up, home and end move the selection (a move at the ends is consumed); Enter or the action key on an
    // unmoved selection activates the row; everything else as the table does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // With the appended column, a fourth one after the distance holds the step's number.
    int getColumnCount() override { return appendColumn ? 4 : 3; }
    int getRowCount() override { return static_cast<int>(rowNumbers.size()); }
    int getColumnsWidth(int kind, int first, int count) override;
    int getRowsHeight(int kind, int first, int count) override;
    MWTComponent* getCellTemplate(int kind, int column, int row) override;
    MWTComponent* createCell(MWTComponent* cellTemplate) override;
    void prepareCell(int kind, MWTComponent* cell, int column, int row) override;
    // A released pointer on a row selects and activates it; every cell event is consumed.
    bool cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag,
                   Object* arg, Event* event) override;

    // Column 0 the icon width; column 2 the table width less the distance column's; column 3 the appended column's
    // width (0 without it); column 1 what remains.
    int getColumnWidth(int column);
    // The appended column shows (true) or not; the table lays itself out again.
    void setAppendColumn(bool on);
    // Row heights, character width, column widths, the cells' font and the icons at scale times their skin's sizes
    // (1 or 2; 2 on a screen above 190 dots per inch); the table lays itself out again.
    void setScale(int newScale);
    int getScale() const { return scale; }
    bool hasAppendColumn() const { return appendColumn; }
    // The rows of the route answer current in the main panel's service context; nothing without segments.
    virtual void buildRows();
    // Selects row; mode 1 also reports it, mode 2 activates it (again on the selected row: the whole route once).
    virtual void selectRow(int row, int mode, bool scroll);
    virtual void clearRows();
    virtual int getSegmentIndex(int row);
    // The info line of the first row; the first time only, the map fitted to the drawn route.
    virtual void showRouteOverview();
    // The cells' font, taken once; false without one.
    virtual bool prepareCells();
    // The instructions wrapped for the text column's width, while the rows belong to the current route.
    virtual void buildDescriptions();

    // The distance and time text of a running length and duration: "<distance> / <time>" (a line break instead
    // of " / " with twoLines), the time "<m>min" below an hour, else "<h>h <m>min".
    static String distanceAndTime(const UnitSystem& units, int metres, int seconds, bool twoLines);

    // The variant's parts.
    MMCPanel* mainPanel = nullptr;
    Label* infoLabel = nullptr;
    bool twoLines = false;
    String prefix;
    String title;
    // Tenths of a pixel per character.
    int charWidth = 1;
    bool metric = true;

    int getSelectedRow() const { return selectedRow; }
    int getLinesPerRow() const { return linesPerRow; }
    const String& instructionAt(int row) const { return instructions[static_cast<std::size_t>(row)]; }
    const String& distanceAt(int row) const { return distances[static_cast<std::size_t>(row)]; }
    const String& numberAt(int row) const { return rowNumbers[static_cast<std::size_t>(row)]; }
    // The icon name a row's cell shows ("DIR_<turn>", "TYPE_<node type>" or "EMPTY").
    String iconAt(int row);

    MRouteDescriptionTable(const MRouteDescriptionTable&) = delete;
    MRouteDescriptionTable& operator=(const MRouteDescriptionTable&) = delete;

private:
    // The current route's segments, or null.
    RouteSegments* currentSegments();
    bool rowsAreCurrent();
    void setInfoLine(int row);
    // The cells' font at the table's scale, or null.
    Font* cellFont();

    int selectedRow = 0;
    int lastKey = 0;
    int linesPerRowUnit = 1;
    int lineHeight = 16;
    int column0Width = 0;
    int column2Skin = 0;
    int column2Width = 0;
    int column3Width = 24;
    bool appendColumn = false;
    int scale = 1;
    // The template's font at twice its size while the scale is 2; taken from the root panel, given back.
    Font* scaledFont = nullptr;
    int linesPerRow = 3;
    int lastWidth = -1;
    bool overviewDone = false;
    bool cellsPrepared = false;
    std::vector<String> rowNumbers;
    std::vector<String> instructions;
    std::vector<String> distances;
    std::vector<int> rowSegments;
    // LR_REFCELL, _IMG, _SEL, _SEL_IMG, _ACT, _ACT_IMG.
    MWTComponent* templates[6] = {};
    // The segments the rows were built from; not owned.
    RouteSegments* builtFrom = nullptr;
};
