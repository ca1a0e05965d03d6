// The table of places under the map (found places, points of interest, bookmarks): per row an icon, a text of one or
// more lines and a distance, and a map object that marks the row's place on the map through the panel's object
// handler; the selected row's object takes the selected marker image, and a selection marker stands on it.
#pragma once

#include <vector>

#include "mbase/String.h"
#include "mwt/ListBase.h"
#include "peloxmc/MMCSymbolLoader.h"
#include "platform/PlatformTypes.h"

class MMCImageObject;
class MMCLocation;
class MMCSymbolImage;
class PeloxMCObjectHandler;

class MLocationTable : public ListBase {
public:
    // The report to the owner: the row as x, the key being handled as y, the flag set for an activation.
    static constexpr int SELECTED_EVENT = 701;
    // Posted to the table itself when the icons of its rows have arrived (x: the wait's ticket).
    static constexpr int EVENT_ICONS_ARRIVED = -701;
    // Selection modes: set silently, moved (the arrow keys), activated (a tap, Enter).
    static constexpr int MODE_SILENT = 0;
    static constexpr int MODE_MOVED = 1;
    static constexpr int MODE_ACTIVATED = 2;
    // Texts from the service are cut to these many characters before they are laid out.
    static constexpr int MAX_TEXT = 200;
    static constexpr int MAX_DISTANCE = 24;
    // The default marker images of a row's map object, plain and selected.
    static constexpr const char16_t* MARKER_IMAGE = u"LOC_IMG";
    static constexpr const char16_t* SELECTED_MARKER_IMAGE = u"LOC_IMG_SEL";

    MLocationTable();
    // Stops the icon wait, takes the rows' map objects off the map and deletes the rows' icons.
    ~MLocationTable() override;

    // The table's skin, then the six cell templates ("LR_REFCELL", "_SEL", "_ACT" and their "_IMG" kin), the
    // average character width ("AVERAGECHARWIDTH", 1.0 when missing or not positive), the line height
    // ("ROWHEIGHT", 32 when missing) and the map's object handler ("OBJECTHANDLER" of the map panel above). parent
    // is the owner told of selections.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Wraps the texts anew when the text column's width changed, then lays the table out.
    void layout(int w, int h) override;
    // The cells, then each row's icon centred in its icon cell.
    void update(Graphics& g, bool force) override;
    // Up, down, home and end move the selection (mode 1); Enter and key 167 activate the selected row (mode 2); a
    // move at either end is consumed. The arrival of the icons; the focus changing the selected row's look.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    int getColumnCount() override { return 3; }
    int getRowCount() override { return static_cast<int>(rows.size()); }
    int getColumnsWidth(int kind, int first, int count) override;
    // Line height x lines per row x count.
    int getRowsHeight(int kind, int first, int count) override;
    // The icon templates in column 0, the text templates elsewhere: plain, "_SEL" for the selected row while the
    // table has the focus, "_ACT" for it otherwise.
    MWTComponent* getCellTemplate(int kind, int column, int row) override;
    // A new child made from the template's skin name, not focusable, clipping what it draws to itself.
    MWTComponent* createCell(MWTComponent* cellTemplate) override;
    // Column 1 the row's text lines, column 2 its distance; column 0 is drawn by update.
    void prepareCell(int kind, MWTComponent* cell, int column, int row) override;
    // A release on a cell selects its row in mode 2, scrolled into view.
    bool cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                   Event* event) override;

    // 0: column 0's width; 1: the rest of the table less column 2 and, while it shows, the vertical scroll bar;
    // 2: column 2's width; 0 for any other.
    int getColumnWidth(int column);
    // Appends a row. The text is shown as shownText gives it, cut to MAX_TEXT characters and wrapped to the text
    // column; the distance cut to MAX_DISTANCE. The icon is the skin image imageKey (may be null), else icon (owned
    // from now on, may be null; waited for with the others), else the skin image "EMPTY". With an object handler the
    // row gets a map object at (x, y).
    virtual void addRow(const String& text, const String& distance, int x, int y, const String* imageKey,
                        MMCSymbolImage* icon);
    // Mode 0 selects silently, 1 as moved (arms the table), 2 as activated: the selected row once more arms an
    // unarmed table without telling the owner, and disarms an armed one. Any other mode tells the owner (event 701).
    // The old row's map object shows the marker image, the new one the selected marker image with the selection
    // marker on it. A row outside the rows selects none.
    virtual void select(int row, int mode, bool scroll);
    // Every row goes with its map object and icon, and the selection marker; the column widths are read again from
    // "COLWIDTH0" and "COLWIDTH2" (plus 20, or 50 on a screen of more than 1.5 times the normal resolution); no
    // selection, disarmed.
    virtual void removeAllRows();
    // The next activation of the selected row reaches the owner.
    virtual void arm();
    // The rows in the order of their texts (code units; equal texts keep their order).
    virtual void sortByName();
    // The selection marker (made on first use) stands on the row's place.
    virtual void showSelectionMarker(int row);
    // The selected row's map object, or null.
    virtual MMCImageObject* getSelectedObject();

    // Widths of the icon and distance columns until the next removeAllRows; a negative width keeps the column's.
    void setColumnWidths(int iconWidth, int distanceWidth);
    int getSelected() const { return selection; }
    bool isArmed() const { return armed; }
    int getLinesPerRow() const { return linesPerRow; }
    // The row's text as shown (its lines joined by line feeds), its one-line text, its distance; empty outside.
    String linesAt(int row) const;
    String textAt(int row) const;
    String distanceAt(int row) const;
    // The row's map position; false outside the rows.
    bool mapPoint(int row, int& x, int& y) const;
    // The row's map object id, -1 for none.
    int objectIdAt(int row) const;
    // The row's icon object, or null; its image key, or empty.
    MMCSymbolImage* iconAt(int row) const;
    String imageKeyAt(int row) const;
    // Icons of the rows are still awaited.
    bool isWaitingForIcons() const { return ticket != 0; }
    int selectionMarkerId() const { return markerId; }
    // The handler the rows' objects are made through (null: none).
    PeloxMCObjectHandler* getObjectHandler();
    // A text as a row shows it: its lines, and the parts of a line between a comma and a blank, joined by ", ",
    // blanks around them trimmed, empty parts dropped with their separators.
    static String shownText(const String& text);

    // Images of the rows' map objects.
    String markerImage;
    String selectedMarkerImage;

protected:
    struct Row {
        // A skin image key, or empty (then the icon, else "EMPTY").
        String imageKey;
        MMCSymbolImage* icon;
        // The whole text on one line, and broken to the text column.
        String text;
        String lines;
        int lineCount;
        String distance;
        int x;
        int y;
        int objectId;
    };

    // The skin rectangle an image key names: key itself, else key + "_S0".
    Rectangle* imageOf(const String& key);
    // Breaks row.text to the text column's width.
    void wrap(Row& row);
    // The objects of every row and the marker off the map.
    void removeObjects();
    // The icon is waited for with the others of the table; a wait that has ended starts anew.
    void waitForIcon(MMCLocation* icon);
    // The object handler of the map panel above the table (made when its skin declares one), or null.
    PeloxMCObjectHandler* findObjectHandler();

    std::vector<Row> rows;
    int selection = -1;
    bool armed = false;
    int pendingKey = 0;
    double averageCharWidth = 1.0;
    int lineHeight = 32;
    int linesPerRow = 3;
    int column0Width = 0;
    int column2Width = 0;
    // The text column's width the texts were wrapped for; set while they are wrapped anew.
    int wrapWidth = -1;
    bool rewrapping = false;
    // Plain, selected with the focus, selected without it; text then icon.
    MWTComponent* templates[6] = {};
    // Watched: emptied when the handler goes before the table.
    PeloxMCObjectHandler* objectHandler = nullptr;
    int markerId = -1;
    // Waits for the strips of the rows' icons; its call-back reaches the table through a ticket.
    MMCSymbolLoader iconLoader;
    MWORD ticket = 0;
};
