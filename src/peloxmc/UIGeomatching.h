// The address search: opens an address input, sends what the user confirmed to the free-text geocoding call while
// a waiting box shows, puts the found places into the result list and acts on what the user does with them (show
// on the map, route start, destination or via point, bookmark). Offline, it connects first.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class GCS2Component;
class MMCPanel;
class ResultList;
class SearchParams;

class UIGeomatching : public UIRequestCommand {
public:
    // States.
    static constexpr int STATE_INPUT = 6;
    static constexpr int STATE_QUALIFIED_INPUT = 101;
    static constexpr int STATE_QUALIFIED_INPUT2 = 102;
    static constexpr int STATE_SEARCHING = 10;
    static constexpr int STATE_CONNECTING = 11;
    static constexpr int STATE_RESULTS = 7;
    static constexpr int STATE_NO_RESULTS = 8;
    static constexpr int STATE_DONE = 9;
    // Codes of the input and result panels beyond 4 and 5.
    static constexpr int CODE_SEARCH_AGAIN = 6;
    static constexpr int CODE_SHOW = 101;
    static constexpr int CODE_START = 110;
    static constexpr int CODE_DESTINATION = 111;
    static constexpr int CODE_VIA = 112;
    static constexpr int CODE_BOOKMARK = 113;
    // Skin events a search target receives: places found (the result list as argument, not owned), none found.
    static constexpr int EVENT_FOUND = 7;
    static constexpr int EVENT_NOT_FOUND = 8;
    // Map scale of a centring on a result.
    static constexpr int CENTRE_SCALE = 90;
    // The geocoding input kinds of MMCPanel::openGeocodingInput.
    static constexpr int INPUT_QUALIFIED = 0;
    static constexpr int INPUT_QUALIFIED2 = 1;
    static constexpr int INPUT_FREE = 2;

    // kept: the panel keeps the command for every search; otherwise it ends after its one search (its target told
    // 7 or 8 first) and the request machinery deletes it.
    explicit UIGeomatching(MMCPanel* panel, bool kept = true);
    // Deletes the geocoding component (which cancels a call in flight), then gives up the request.
    ~UIGeomatching() override;
    // A command of one search ends itself with it.
    bool deletesItself() const override { return !kept; }

    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;
    // 6 searches again, 101 shows a result, 110 to 113 take a result as route start, destination, via point or
    // bookmark; the rest as a request command.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

    // A second-try search with the stored parameters.
    virtual void repeatSearch();
    // The free-text input, the first and the second structured input; reopen: the input opens again after
    // "NO_RESULTS".
    virtual void openInput(bool reopen);
    virtual void openQualifiedInput(bool reopen);
    virtual void openQualifiedInput2(bool reopen);
    // Searches params (taken over) at once; the outcome goes to target (may be null) as skin event 7 or 8, and the
    // result list opens only when showList.
    virtual void searchFor(MWTComponent* target, SearchParams* params, bool showList);
    // Looks params (taken over) up for target with a command of its own, which ends with the search: target gets
    // skin event 7 with the places (the panel's current results), or 8 when none were found (after the user has
    // closed "NO_RESULTS") or the search ended without an answer (connection failed, waiting box dismissed).
    static void lookUp(MMCPanel* panel, MWTComponent* target, SearchParams* params);
    // The display text of result index of the current results.
    virtual void getLabel(String& out, int index);
    virtual void centerOnResult(int index);

    // Centres the panel's map on a map point at scale (the zoom percentage).
    static void centerMap(MMCPanel* panel, int x, int y, int scale);
    // Centres the panel's map on result index of its current results at scale; nothing without results.
    static void centerOnEntry(MMCPanel* panel, int index, int scale);

    UIGeomatching(const UIGeomatching&) = delete;
    UIGeomatching& operator=(const UIGeomatching&) = delete;

private:
    // Closes the open dialog and enters newState with argument; answers process's answer.
    int enter(int newState, MWORD argument);
    int onEvent(int code, MWORD value);
    int onCompleted(Request* done);
    void enterResults(ResultList* list);
    // Codes 110 to 113 for result index.
    void useEntry(int code, int index);
    bool isMetric();
    // Sends the target (when there is one) skin event id with arg.
    void tell(int id, Object* arg);

    MMCPanel* mmcPanel;
    const bool kept;
    GCS2Component* component = nullptr;
    bool reopenInput = false;
    MWTComponent* resultDialog = nullptr;
    MWTComponent* target = nullptr;
    // The target has heard the outcome of the search.
    bool told = false;
    bool showList = true;
    bool secondTry = false;
};
