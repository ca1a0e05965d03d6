// The list of the user's bookmarks at the bottom of the map: one row per bookmark with its distance from the
// middle of the map; a bookmark chosen again is shown on the map, its buttons make it the route's start,
// destination or a via point, keep its place as a new bookmark, delete it, calculate the route or close the list.
#pragma once

#include "peloxmc/MCDialog.h"

class BookmarkManager;
class MLocationTable;
class MPenPanel;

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
    // The map widget's skin, then the table "LIST_RESULTS" (its images from "IMAGE_NAME" and "IMAGE_NAME_SEL").
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Hidden in the panel's result area, the table lets its rows go; they are filled again on the next opening.
    void setVisible(bool show) override;
    // Row selections, the buttons and the keys (Enter, Escape, left and right).
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the list opens: activate.
    void onShow() override { activate(); }
    // The bookmark store the panel hands over.
    void setContent(Object* store) override;

    // The panel asked to put its toolbar off (the main panel keeps it), the slider shown, the focus in the table.
    virtual void activate();
    // Shows the dialog and fills the table from store (not owned), fits the map above the list and selects row 0.
    virtual void setBookmarks(BookmarkManager* store);
    // Deletes the bookmark of the selected row, has the file written and selects the row that takes its place
    // (the new last row when it was the last; none when the store is empty). Nothing without a selected row.
    virtual void deleteSelected();
    virtual int getRowCount();

    // The row chosen after row was removed from a list that holds rows rows now: the row that moved up into its
    // place, the new last row when it was the last, -1 in an empty list.
    static int rowAfterRemoval(int row, int rows) { return row < rows ? row : rows - 1; }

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
};
