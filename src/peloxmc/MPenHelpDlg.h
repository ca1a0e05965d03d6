// The pen help dialog: the help text in a scroll pane and the OK button; OK and a tap on the text close it.
#pragma once

#include "peloxmc/MCDialog.h"

class Label;

class MPenHelpDlg : public MCDialog {
public:
    MPenHelpDlg();

    // The map widget's set-up, then the OK button "BTN_OK", the scroll pane "SCROLLPANE" (not made when the skin
    // lacks it) and its content, the label "LABEL", which gets the skin text "T_LABEL_TEXT" when there is one.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The OK button reports code 4.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Activated, and the pen panel told that a text dialog opened.
    void onShow() override;

    // The scroll pane takes the focus (the arrow keys scroll the text).
    virtual void activate();

    MWTComponent* okButton = nullptr;
    MWTComponent* scrollPane = nullptr;
    Label* label = nullptr;

protected:
    // Tells the label whose text it is.
    virtual void adoptLabel();
};
