// The pen dialog that asks for the name a place is kept under as a bookmark: one name field and the OK button,
// which stays off while the name is empty. Kept by the panel for the next opening.
#pragma once

#include "mbase/String.h"
#include "peloxmc/MCDialog.h"

class MPenBookMarkPositionDlg : public MCDialog {
public:
    // Cacheable.
    MPenBookMarkPositionDlg();

    // The map widget's set-up, then the name field "INP_NAME" (a text field or a native text peer, reporting to
    // the dialog) and the OK button "BTN_OK".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A key released in the field, and any key pressed, update OK first; Enter confirms while OK is on; Escape and
    // "BTN_CANCEL" close with code 5; OK, while on, reports code 4 with the name.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the dialog is on top: activate.
    void onShow() override { activate(); }

    // Updates OK, repaints and gives the name field the focus.
    virtual void activate();
    // Puts name into the field, then updates OK.
    virtual void setName(const String& name);
    virtual void getName(String& out);
    // Code 4 (ok) or 5, with the name as the value; the call is the dialog's last touch of itself.
    virtual void close(bool ok);

    // The text of a name field of either kind (a native text peer or a drawn text field); empty for another widget.
    static String textOf(MWTComponent* field);
    // Puts text into a name field of either kind; nothing for another widget.
    static void setTextOf(MWTComponent* field, const String& text);

    MWTComponent* nameField = nullptr;
    MWTComponent* okButton = nullptr;

protected:
    // OK is on exactly while the name has a character.
    void updateOkButton();
};
