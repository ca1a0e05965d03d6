// The keypad's help dialog: the skin's help text in a scroll pane, closed by the left soft key (code 3 to the
// command). Made anew for each opening.
#pragma once

#include "peloxmc/MCDialog.h"

class MKeyHelpDlg : public MCDialog {
public:
    // The command's code for a dismissed dialog.
    static constexpr int EVENT_DISMISS = 3;

    MKeyHelpDlg();
    bool instanceof(int classId) const override;
    // The map widget's set-up, then the scroll pane "SCROLLPANE" (not made when missing) shows the skin text
    // "T_LABEL_TEXT" as its content.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The soft keys (see softKeys), then the focus to the scroll pane.
    void onShow() override;
    // The left soft key dismisses the dialog with the event's argument.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    MWTComponent* getScrollPane() const { return scrollPane; }

protected:
    // Sets the keypad panel's soft keys: "MB_CLOSE" and none.
    virtual void softKeys();

    MWTComponent* scrollPane = nullptr;
};
