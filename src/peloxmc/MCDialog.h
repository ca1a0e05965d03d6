// The base of the client's dialogs and panels: the command that receives its events, and whether the panel keeps
// it hidden for the next opening instead of deleting it.
#pragma once

#include "mwtmaplet/MapletComponent.h"

class UICommand;

constexpr int OID_MCDIALOG = 1202;

class MCDialog : public MapletComponent {
public:
    bool instanceof(int classId) const override
    {
        return classId == OID_MCDIALOG || MapletComponent::instanceof(classId);
    }
    // Called by the panel each time the dialog becomes the top dialog.
    virtual void onShow() = 0;
    // Hands the dialog the content it shows (the information dialog's argument); ignored by default.
    virtual void setContent(Object*) {}
    // Shows the content handed over last (a list fills its rows); nothing by default.
    virtual void showContent() {}

    // Receives the dialog's events; not owned.
    UICommand* ui = nullptr;
    bool cacheable = false;
};
