// The keypad's chooser of the point-of-interest groups: the pen chooser's table, with the soft keys as OK and Cancel;
// both apply the groups switched, then report 4 or 5.
#pragma once

#include "peloxmc/MPenPoiGroupDlg.h"

class MKeyPoiGroupDlg : public MPenPoiGroupDlg {
public:
    bool instanceof(int classId) const override;
    // The soft keys read OK and Cancel; the table takes the focus.
    void resetInput() override;
    // The left soft key confirms and the right one cancels. Other events as the widget takes them.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
};
