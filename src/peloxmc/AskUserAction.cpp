// A bubble line's action that asks the user first.
#include "peloxmc/AskUserAction.h"

#include "peloxmc/CommandPanel.h"

// Puts a question between the call of run and the action itself: run opens the box and remembers
// it, and handleEvent closes it and calls perform on yes. The box pointer also marks a question as
// open. The prefix is kept as a pointer, so its text must outlive the action.
AskUserAction::AskUserAction(CommandPanel* owner, const MCHAR* prefix) : UICommand(owner), prefix(prefix) {}

AskUserAction::~AskUserAction()
{
    if (box && panel)
        panel->closeDlg(box, true);
}

bool AskUserAction::instanceof(int classId) const
{
    return classId == OID_MARKERACTION || UICommand::instanceof(classId);
}

void AskUserAction::run()
{
    if (!panel || box)
        return;
    const String text = String(prefix) + subject;
    box = panel->showMsgBox(this, String(ASK_BOX), &text);
}

int AskUserAction::handleEvent(int, MWORD value, MWTComponent* dialog)
{
    const MCHAR* button = reinterpret_cast<const MCHAR*>(value);
    MWTComponent* shown = box ? box : dialog;
    // Cleared before perform, so that an action which calls run again can open a new box.
    box = nullptr;
    if (shown && panel)
        panel->closeDlg(shown, true);
    if (button && String(button).equals(u"BTN_YES"))
        perform();
    return 1;
}
