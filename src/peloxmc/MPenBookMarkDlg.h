// The list of the user's bookmarks at the bottom of the map: one row per bookmark with its distance from the
// middle of the map; a bookmark chosen again is shown on the map, its buttons make it the route's start,
// destination or a via point, keep its place as a new bookmark, delete it, calculate the route or close the list.
#pragma once

#include "peloxmc/MCDialog.h"

class BookmarkManager;
class MapTransform;
class MLocationTable;
class MPenPanel;
class VLKPMap;

constexpr int OID_MPENBOOKMARKDLG = 1225;

class MPenBookMarkDlg : public MCDialog {
public:
    // Codes reported to the command with the selected row (or 0).
    static constexpr int CODE_CLOSE = 5;
    static constexpr int CODE_ROW_AGAIN = 101;
    static constexpr int CODE_START = 110;
    static constexpr int CODE_DESTINATION = 111;
    static constexpr int CODE_VIA = 112;
    static constexpr int CODE_BOOKMARK = 113;

    // Cacheable.
    MPenBookMarkDlg();

    bool instanceof(int classId) const override;
    // The map widget's skin, then the table "LIST_RESULTS": its map objects' images from "IMAGE_NAME" and
    // "IMAGE_NAME_SEL", its icon column's width from "IMG_COL_WIDTH".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Hidden in the panel's result area, the table lets its rows go; they are filled again on the next opening.
    void setVisible(bool show) override;
    // Row selections, the buttons and the keys (Escape, left and right).
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the list opens: activate.
    void onShow() override { activate(); }
    // The bookmark store the panel hands over.
    void setContent(Object* store) override;

    // The panel asked to put its toolbar off (the main panel keeps it), the slider shown, the focus in the table.
    virtual void activate();
    // Shows the dialog and fills the table from store (not owned), fits the map above the list, arms the table and
    // selects row 0 as moved.
    virtual void setBookmarks(BookmarkManager* store);
    // Deletes the bookmark of the selected row, has the file written and selects the row that takes its place
    // (the new last row when it was the last; none when the store is empty). Nothing without a selected row.
    virtual void deleteSelected();
    virtual int getRowCount();

    // The row chosen after row was removed from a list that holds rows rows now: the row that moved up into its
    // place, the new last row when it was the last, -1 in an empty list.
    static int rowAfterRemoval(int row, int rows) { return row < rows ? row : rows - 1; }
    // Empties table and adds one row per bookmark of store in store order: its name, its distance in whole metres
    // from the middle of view (none without a view), its place on map (none without a map) and, for a bookmark
    // imported from the account, the icon "MYPELOX_BOOKMARK_S0". A width of 0 or more is the icon column's.
    static void fillRows(MLocationTable* table, BookmarkManager* store, VLKPMap* map, MapTransform* view,
                         int iconWidth);
    // The skin's "IMG_COL_WIDTH" of dialog, -1 when it has none.
    static int imageColumnWidth(MWTComponent* dialog);

    MLocationTable* getTable() { return table; }

protected:
    MPenPanel* penPanel();
    // One row per bookmark in store order: its name and its distance in whole metres from the middle of the view.
    void fill();
    // The selected row was chosen again: the command shows its bookmark, then the panel takes up what it waited for.
    void activated();
    void report(int code, int row);

    MLocationTable* table = nullptr;
    BookmarkManager* bookmarks = nullptr;
    // The icon column's width from the skin, -1: the table's own.
    int iconWidth = -1;
};
