// The receiver of the bookmark list: opens the list, shows a chosen bookmark on the map, and turns a bookmark into
// the route's start, destination or a via point, or into a new bookmark of its place.
#pragma once

#include "peloxmc/UICommand.h"

class MMCPanel;
class SearchPanel;

class UIBookmark : public UICommand {
public:
    // List codes: a row chosen again; the start, destination, via point and bookmark buttons.
    static constexpr int CODE_ROW_AGAIN = 101;
    static constexpr int CODE_START = 110;
    static constexpr int CODE_DESTINATION = 111;
    static constexpr int CODE_VIA = 112;
    static constexpr int CODE_BOOKMARK = 113;
    // The zoom a bookmark without a view is shown at, and that of a found place kept as a bookmark.
    static constexpr double BOOKMARK_ZOOM = 80.0;
    static constexpr double PLACE_ZOOM = 98.0;

    // Neither is owned; search is the same panel's search face (null: the panel has none).
    UIBookmark(MMCPanel* panel, SearchPanel* search);
    // The panel's command of this kind.
    static UICommand* make(MMCPanel* panel);

    // 101 shows the row's bookmark; 110 to 113 use the row's bookmark (rows below 0 do nothing); any other code
    // closes dialog. Answers 1: the command stays.
    int handleEvent(int code, MWORD row, MWTComponent* dialog) override;
    // The bookmark list, or the box "NO_BM_DEFINED" when there is no bookmark.
    virtual void showList();
    // Moves the map to the bookmark of row: its stored view, else its place; nothing when that lies outside the
    // open map.
    virtual void showBookmark(int row);

private:
    MMCPanel* mmc;
    SearchPanel* search;
};
