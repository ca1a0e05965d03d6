// The keypad's list of the places an address search found ("GC2RESULT"), in the result strip below the map: the
// rows in the order of their texts, a chosen row centring the map on its place, the right soft key closing the
// strip, and left and right switching to the neighbouring tab.
#pragma once

#include "peloxmc/MKeyListResultPanel.h"

class MKeyGC2ResultPanel : public MKeyListResultPanel {
public:
    // Map scale of a centring on a row.
    static constexpr int CENTRE_SCALE = 90;
    // The menu's kind while the list shows, when the skin asks for a menu.
    static constexpr int MENU_RESULTS = 4;

    // Cacheable.
    MKeyGC2ResultPanel();
    // The map widget's skin, then the list and the soft keys.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The menu (or none), the soft keys hidden and "MB_CLOSE", the focus in the list.
    void onShow() override;
    // The search answer the keypad panel hands over.
    void setContent(Object* answer) override;
    // Shows the panel; a usable answer (counter below 1) fills the list in the order of the texts, the map makes
    // room for it and its first row is selected, which centres the map on it. Others leave the list as it was.
    virtual void setResults(ResultList* answer);
    // Reports code 4 with row (row >= 0), else code 5.
    virtual void finish(int row);
    // A chosen row centres the map on it; the soft keys close, the arrows switch tabs, typed characters go to the
    // menu's accelerators.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

private:
    void rowChosen();
};
