// The keypad's list of the points a point search found: a confirmed row goes to the command to be shown, and either
// soft key closes the list.
#pragma once

#include "peloxmc/MKeyListResultPanel.h"

class MKeyPSResultPanel : public MKeyListResultPanel {
public:
    // The menu's kind when the skin asks for a menu.
    static constexpr int MENU_POINTS = 3;

    MKeyPSResultPanel() { flags |= FOCUSABLE; }
    bool instanceof(int classId) const override;
    // The map widget's skin, then the menu (when the skin asks for one) and the list.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // No menu, the soft keys hidden and "MB_CLOSE", the focus in the list; the menu the list holds reports to it.
    void onShow() override;
    // Hidden, the list gives the menu back to the keypad panel.
    void setVisible(bool visible) override;
    // The search answer handed over.
    void setContent(Object* answer) override;
    // Shows the panel and empties the list; a usable answer (counter below 1) fills it in the answer's order and
    // selects its first row, which the panel takes as no choice.
    virtual void setResults(ResultList* answer);
    // A confirmed row reports code 101 with the row; a menu choice closes the menu; the soft keys report code 5.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

private:
    // The selected row to the command to be shown.
    void showEntry();
};
