// The keypad dialog that asks for the name a place is kept under as a bookmark: the pen dialog's name field, with
// the keypad panel's left soft key as its OK button (on while the name has a character) and the right one as Cancel.
#pragma once

#include "peloxmc/MPenBookMarkPositionDlg.h"

class MKeyBookMarkPositionDlg : public MPenBookMarkPositionDlg {
public:
    bool instanceof(int classId) const override;
    // The pen dialog's set-up; the left soft key is the OK button.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Every event first updates the OK key. The left soft key reports code 4 while it is on, the right one code 5,
    // each with the name; any other key goes no further than the dialog.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
};
