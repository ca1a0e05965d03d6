// The keypad's list of the user's bookmarks ("BMLIST") in the result strip below the map: one row per bookmark, the
// selected one shown on the map; its menu deletes a bookmark, makes it the route's start or destination or
// calculates the route; Delete and Backspace delete, the right soft key closes, left and right switch tabs.
#pragma once

#include "peloxmc/MKeyListResultPanel.h"

class BookmarkManager;

class MKeyBookMarkDlg : public MKeyListResultPanel {
public:
    // Codes reported to the command.
    static constexpr int CODE_CLOSE = 5;
    static constexpr int CODE_START = 110;
    static constexpr int CODE_DESTINATION = 111;
    // Actions of the bookmark menu's entries "BOOKMARKS<n>".
    static constexpr int MENU_DELETE = 0;
    static constexpr int MENU_START = 1;
    static constexpr int MENU_DESTINATION = 2;
    static constexpr int MENU_CALCULATE = 3;

    // Cacheable.
    MKeyBookMarkDlg();
    bool instanceof(int classId) const override;
    // The map widget's skin, then the bookmark menu (when the skin asks for one), the list (its icon column's width
    // from "IMG_COL_WIDTH") and the soft keys.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The bookmark menu reporting to the list, the soft keys "MB_MENU" and "MB_CLOSE", the focus in the list.
    void onShow() override;
    // Hidden, the list gives the menu back to the keypad panel.
    void setVisible(bool visible) override;
    // The bookmark store the keypad panel hands over.
    void setContent(Object* store) override;

    // Shows the list of store (not owned), the strip making room for it, with the row selected before (the last one
    // when the store has fewer now) selected again, which shows its bookmark on the map.
    virtual void setBookmarks(BookmarkManager* store);
    // Deletes the bookmark of the selected row.
    virtual void deleteSelected();
    // Removes the bookmark of row (nothing outside the store), tells the keypad panel and selects silently the row
    // that takes its place; the last bookmark gone, the command gets CODE_CLOSE.
    virtual void deleteBookmark(int row);
    // A chosen row, the menu's choices and the keys.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    BookmarkManager* getStore() { return store; }

private:
    // One row per bookmark in store order: its name, its distance from the middle of the map, its icon and its point
    // on the map, as the pen list has them.
    void fill();
    void rowChosen();
    void menuChosen(MWTComponent* item);
    // The menu's entries greyed that the map session or the route points do not allow, then the menu opened.
    void openMenu();
    void report(int code, int row);

    BookmarkManager* store = nullptr;
    // The icon column's width from the skin's "IMG_COL_WIDTH", -1: the list's own.
    int iconWidth = -1;
};
