// The keypad's chooser of the point-of-interest groups: the pen chooser's table, with the soft keys as OK and Cancel;
// both apply the groups switched, then report 4 or 5.
#pragma once

#include "peloxmc/MPenPoiGroupDlg.h"

class MKeyPoiGroupDlg : public MPenPoiGroupDlg {
public:
    // The menu entries the chooser answers: this prefix and 0 finishes it as OK does.
    static constexpr const MCHAR* MENU_ENTRY = u"INOSATMENU";

    bool instanceof(int classId) const override;
    // The soft keys read OK and Cancel; the table takes the focus.
    void resetInput() override;
    // The left soft key confirms and the right one cancels; an entry chosen in a menu that reports to the chooser
    // closes the menu, gives the table the focus and, for "INOSATMENU" + 0, confirms. Other events as the widget
    // takes them.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

private:
    void menuChosen(MWTComponent* item);
};
