// What the map panels ask of the dialogs they stack.
#include "peloxmc/DialogFaces.h"

#include "peloxmc/MCDialog.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/SettingsDlg.h"

// Routes requests to a dialog whose concrete class the caller does not know. Each method checks
// the class id with instanceof before its static_cast, so a cast is made only on a match, and a
// kind it does not handle ends in null, false or no action. Nothing is stored here: the command
// pointer lives in the dialog.
UICommand* DialogFaces::owner(MWTComponent* dlg)
{
    if (dlg->instanceof(OID_MCDIALOG))
        return static_cast<MCDialog*>(dlg)->ui;
    if (dlg->instanceof(OID_MPENMSGBOX))
        return static_cast<MPenMsgBox*>(dlg)->ui;
    if (dlg->instanceof(OID_SETTINGSDLG))
        return static_cast<SettingsDlg*>(dlg)->ui;
    return nullptr;
}

void DialogFaces::setOwner(MWTComponent* dlg, UICommand* owner)
{
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->ui = owner;
    else if (dlg->instanceof(OID_MPENMSGBOX))
        static_cast<MPenMsgBox*>(dlg)->ui = owner;
    else if (dlg->instanceof(OID_SETTINGSDLG))
        static_cast<SettingsDlg*>(dlg)->ui = owner;
}

bool DialogFaces::isCacheable(MWTComponent* dlg)
{
    // The class test must come first, as the flag is read through a cast.
    return dlg->instanceof(OID_MCDIALOG) && static_cast<MCDialog*>(dlg)->cacheable;
}

void DialogFaces::activate(MWTComponent* dlg)
{
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->onShow();
    else if (dlg->instanceof(OID_MPENMSGBOX))
        static_cast<MPenMsgBox*>(dlg)->activate();
}

void DialogFaces::setContent(MWTComponent* dlg, Object* content)
{
    // Both null tests come before instanceof, which needs a dialog to be called on.
    if (dlg && content && dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->setContent(content);
}
