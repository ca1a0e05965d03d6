// The keypad's route description ("RTRESULT") in the result strip below the map: the route's steps in a description
// table, the selected step shown on the map; the right soft key closes it keeping the selected step, left and right
// switch to the neighbouring tab, and the route-points menu moves between the steps.
#pragma once

#include <cstdint>

#include "peloxmc/MCDialog.h"

class ClientConfig;
class Label;
class MKeyPanel;
class MRouteDescriptionTable;

class MKeyRTResultPanel : public MCDialog {
public:
    // Codes reported to the command.
    static constexpr int CODE_CLOSE = 5;
    static constexpr int CODE_SHOW_STEP = 101;

    // Cacheable.
    MKeyRTResultPanel();
    // The table lets go of the distance label, which may go first.
    ~MKeyRTResultPanel() override;
    bool instanceof(int classId) const override;
    // The map widget's skin, then the table "LIST_RESULTS" and the label "LBL_DIST" as the pen panel finds them
    // (MPenRTResultPanel::findTable).
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The route-points menu (or none) reporting to the description, the soft keys hidden and "MB_CLOSE", the
    // distance label handed to the table, the focus in the table.
    void onShow() override;
    // Hidden, the description gives the menu back to the keypad panel.
    void setVisible(bool visible) override;
    // The route answer the keypad panel hands over.
    void setContent(Object* answer) override { setRoute(answer); }
    // The route result fixed in the strip: the table emptied.
    void showContent() override { refreshTable(); }

    // Shows the panel; a route other than the one shown fills the table anew from its first row, the same route
    // keeps its selected row. The strip makes room for the table, which takes the focus, and the selected row's step
    // is shown on the map.
    virtual void setRoute(Object* answer);
    // Empties the table and lays it out again; the next route fills it whatever it is.
    virtual void refreshTable();
    // The keypad panel keeps the selected row as its selected route point, then the command gets CODE_CLOSE.
    virtual void closeWithPoint();
    // A selected row's step to the command; the menu's steps; the right soft key; left and right to the
    // neighbouring tab.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    MRouteDescriptionTable* getTable() { return table; }

    // The settings that choose the distance units; the application's when it has them, else none (metric).
    ClientConfig* config = nullptr;

private:
    MKeyPanel* keyPanel() const;
    // A choice of the route-points menu (item may be null: the menu was dismissed).
    void menuChosen(MWTComponent* item);
    // The selected row's step to the command as code.
    void reportStep(int code);

    MRouteDescriptionTable* table = nullptr;
    Label* distanceLabel = nullptr;
    MWTComponent* menu = nullptr;
    // The route answer the table was filled from and its serial; the service context owns it.
    Object* shownRoute = nullptr;
    uint64_t shownSerial = 0;
};
