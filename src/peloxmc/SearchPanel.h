// What the bookmark and proximity-search commands and panels ask of the application's main panel beyond the
// command panel: the user's bookmark store and its file, the map marker, the name of a place, the proximity
// result list and the dynamic map manager.
#pragma once

#include "mbase/String.h"

class BookmarkManager;
class MDMapManager;
class MWTComponent;
class UICommand;

class SearchPanel {
public:
    virtual ~SearchPanel() = default;
    // The user's bookmarks (not the last-view store); owned by the panel.
    virtual BookmarkManager* getBookmarks() = 0;
    // Writes the user's bookmarks to the application's bookmark file.
    virtual void saveBookmarks() = 0;
    // The map marker's position in map units when the marker is set; false otherwise.
    virtual bool getMarkerPosition(int& x, int& y) = 0;
    // The name the panel proposes for the place at x, y (map units).
    virtual String getDefaultName(int x, int y) = 0;
    // Opens the list of the service context's proximity answer reporting to owner; the open list, or null.
    virtual MWTComponent* showProximityResults(UICommand* owner) = 0;
    // The dynamic map manager, or null.
    virtual MDMapManager* getDMapManager() = 0;
};
