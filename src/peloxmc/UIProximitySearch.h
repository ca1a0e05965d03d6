// The search for points of interest around a place: opens the input panel of the chosen kind, connects first when
// the client is offline, sends the search to the map service, lists what was found, and shows a found place on the
// map, takes it into the route or keeps it as a bookmark. The main panel keeps one and reuses it for every search.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class MMCPanel;
class ProximityParams;
class ProximityService;
class ResultList;
class SearchPanel;
class String;

class UIProximitySearch : public UIRequestCommand {
public:
    // States.
    static constexpr int INPUT = 6;
    static constexpr int NO_BOOKMARKS = 101;
    static constexpr int CONNECTING = 11;
    static constexpr int SEARCHING = 10;
    static constexpr int RESULTS = 7;
    static constexpr int NOTHING_FOUND = 8;
    static constexpr int DONE = 9;
    // Result list codes: centre the map on a place; take it as route start, destination or via point.
    static constexpr int CODE_CENTRE = 101;
    static constexpr int CODE_START = 110;
    static constexpr int CODE_DESTINATION = 111;
    static constexpr int CODE_VIA = 112;
    // Result list code: keep the place as a bookmark (the list then ends, as after Enter).
    static constexpr int CODE_BOOKMARK = 113;
    // The least radius of a map-window search and of the other kinds, in metres.
    static constexpr int MAP_WINDOW_MIN_RADIUS = 200000;
    static constexpr int MIN_RADIUS = 20000;
    // The zoom a place is shown at.
    static constexpr double PLACE_ZOOM = 98.0;
    // Posted step: starts the connection made on entering CONNECTING, outside the command's locks (the connection
    // completes the search's request under its own lock).
    static constexpr int KIND_CONNECT = 3;

    // Neither is owned; search is the same panel's search face (null: the panel has none).
    UIProximitySearch(MMCPanel* panel, SearchPanel* search);
    // Gives up the pending request, then deletes the service part and lets a connection not started go.
    ~UIProximitySearch() override;
    // The panel's command of this kind.
    static UICommand* make(MMCPanel* panel);

    // Starts a search of kind (the input kinds of PSInputPanel) with its input.
    virtual void startSearch(int kind);
    // The title of place index, a line feed, then its detail text, or its fallback text when that is empty.
    virtual void getLabel(String& out, int index);
    // 4 steps the state machine keeping the pending request; 101 centres the map on place value; 110 to 112 take
    // it into the route; the rest as a request command. Answers 1.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    int getKind() const { return kind; }

    UIProximitySearch(const UIProximitySearch&) = delete;
    UIProximitySearch& operator=(const UIProximitySearch&) = delete;

private:
    int enter(int newState);
    int event(int code, MWORD value);
    int completed(Request* done);
    int search();
    int keepAsBookmark(int index);
    // The service context's current parameters and places, or null.
    ProximityParams* params();
    ResultList* places();
    // Whether list (may be null) has a place at a position other than 0 with a title of more than 2 characters.
    bool hasUsable(ResultList* list);
    // Lets the connection not started go by its key, unless the panel's leaving ended it already.
    void dropPendingConnect();

    MMCPanel* mmc;
    SearchPanel* searchFace;
    ProximityService* component = nullptr;
    int kind = -1;
    // The connection made for the search until its start step runs (owned until then), and its key: the panel,
    // whose leaving ends every connection by its key, may have ended it while this command outlived that leaving.
    UICommand* pendingConnect = nullptr;
    MUWORD pendingConnectKey = 0;
};
