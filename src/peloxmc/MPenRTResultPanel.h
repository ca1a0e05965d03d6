// The route result dialog in the result area below the map: the route's steps in a description table, a chosen
// step moving the map to it; the close button and Escape close it, left and right switch to the neighbouring list.
#pragma once

#include <cstdint>

#include "peloxmc/MCDialog.h"

class ClientConfig;
class Label;
class MPenPanel;
class MRouteDescriptionTable;

constexpr int OID_MPENRTRESULTPANEL = 1220;

class MPenRTResultPanel : public MCDialog {
public:
    // The report to the command when the dialog closes.
    static constexpr int CODE_CLOSE = 5;
    // The scale unit of the settings that shows distances in miles.
    static constexpr int UNIT_MILES = 2;

    // Cacheable.
    MPenRTResultPanel();
    // The table lets go of the distance label: the children go in their order, the label may go first.
    ~MPenRTResultPanel() override;

    bool instanceof(int classId) const override;
    // The map widget's skin, then the table "LIST_RESULTS" and the label "LBL_DIST" (see findTable).
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A chosen row's step to the command; the close button, Escape, and left and right to the neighbouring list.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // On opening: the map slider shown, the distance label handed to the table, the focus in the table.
    void onShow() override;
    // The route answer the panel hands over.
    void setContent(Object* answer) override { setRoute(answer); }
    // The route shown last, again.
    void showContent() override;

    // Shows the dialog; a route other than the one shown fills the table anew (in miles when the settings say so)
    // with its first row selected, the same route keeps its rows and selection. The map then takes the panel's
    // height less the result area.
    virtual void setRoute(Object* answer);
    // Empties the table; the next route fills it whatever it is.
    virtual void clearRoute();
    // The panel keeps the selected row, then the command gets CODE_CLOSE.
    virtual void close();

    // The table "LIST_RESULTS" of dialog reporting to it, with the skin's character width ("AVERAGECHARWIDTH"), the
    // text before a step's distance ("TEXT"), the title of the whole route ("INTRO_TEXT"), the appended column when
    // the skin has "APPEND_COLUMN", and twice its sizes when the map panel's "SCREEN_DPI" is above 190; the label
    // "LBL_DIST"; the application's settings when it has them (config unchanged otherwise).
    static void findTable(MCDialog* dialog, MRouteDescriptionTable*& table, Label*& distanceLabel,
                          ClientConfig*& config);
    // The table filled anew (in miles when config says so) with its first row selected when answer is not the
    // route shown (shown and serial, which then name answer); the same route keeps its rows. True when it refilled.
    static bool loadRoute(MRouteDescriptionTable* table, ClientConfig* config, Object* answer, Object*& shown,
                          uint64_t& serial);

    MRouteDescriptionTable* getTable() { return table; }
    Object* getShownRoute() { return shownRoute; }

    // The settings that choose the distance units; the application's when it has them, else none (metric).
    ClientConfig* config = nullptr;

protected:
    MPenPanel* penPanel();

    MRouteDescriptionTable* table = nullptr;
    Label* distanceLabel = nullptr;
    // The route answer the table was filled from; the service context owns it. Its serial tells it from a new
    // answer made at the same address once it is freed.
    Object* shownRoute = nullptr;
    uint64_t shownSerial = 0;
};
