// The list of the route's points (start, stops, destination) with a point menu: a chosen point goes to the command,
// the menu shows it, makes it the start or the destination or removes it. Nothing in the client opens it.
#pragma once

#include "peloxmc/MCDialog.h"

class List;
class MPenPanel;

class MPenRoutePointsPanel : public MCDialog {
public:
    static constexpr int CLASS_ID = 1220;
    // Codes reported to the command with the selected row.
    static constexpr int CODE_OK = 4;
    static constexpr int CODE_CLOSE = 5;
    static constexpr int CODE_SHOW = 101;
    static constexpr int CODE_START = 102;
    static constexpr int CODE_DESTINATION = 103;
    static constexpr int CODE_REMOVE = 104;
    // The list's row height while it shows the points.
    static constexpr int ROW_HEIGHT = 32;

    MPenRoutePointsPanel();
    bool instanceof(int classId) const override;
    // The map widget's skin, then the list "LIST_RESULTS" reporting to the panel.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Each time the panel opens: activate.
    void onShow() override { activate(); }
    // A chosen point goes to the command (101); the point menu's choices; key 164 opens the menu, 165 closes; the
    // menu's keys, Delete and Backspace are consumed.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // The list takes the focus.
    virtual void activate();
    // Shows the panel with one row per route point of the panel's route plan (start, stops, destination), row 0
    // selected and reported.
    virtual void showPoints();
    // Code 4 (ok) or 5 to the command, value 0.
    virtual void close(bool ok);

    List* getList() { return list; }

private:
    MPenPanel* penPanel();
    // The names of the route points, row 0 selected and reported as row.
    void refill(int row);
    // The panel's menu with the point entries (menu kind 5), its choices coming here.
    void openMenu();
    // A choice of the point menu (item may be null); the menu reports to the panel's own again.
    void menuChosen(MWTComponent* menu, MWTComponent* item);
    void report(int code, int row);

    List* list = nullptr;
};
