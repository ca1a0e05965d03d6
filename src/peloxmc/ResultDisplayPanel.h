// What the address search and its result lists ask of the application's main panel beyond the pen panel: the
// search results shown again, the view update left pending by a map centring, the bookmark store and the commands'
// refresh.
#pragma once

class MMCBookmarks;
class MWTComponent;
class UICommand;

class ResultDisplayPanel {
public:
    virtual ~ResultDisplayPanel() = default;
    // The search results: show 1 opens their list with row selected (-1: the first), 0 hides it.
    virtual void showGeocodingResults(int show, int row) = 0;
    // The search results' list "GC2RESULT" in the result area, reporting to owner and filled with the current
    // results; the list, or null when it cannot be made.
    virtual MWTComponent* showAddressResults(UICommand* owner) = 0;
    // Carries out the view update that a map centring left pending.
    virtual void updatePendingView() = 0;
    // Inserts bookmark (taken over) into the bookmark store in name order and saves the bookmark file.
    virtual void addBookmark(MMCBookmarks* bookmark) = 0;
    // Refreshes the state of the panel's commands (toolbar and menu).
    virtual void refreshCommandState() = 0;
};
