// A bubble line's action that asks the user first: run shows its question in the box "MYPELOX_ASKUSER" and
// performs the action only when the user answers yes.
#pragma once

#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"
#include "peloxmc/UICommand.h"

class AskUserAction : public UICommand, public MarkerAction {
public:
    // The box the question stands in.
    static constexpr const MCHAR* ASK_BOX = u"MYPELOX_ASKUSER";

    // The owning panel opens the box; prefix starts the question, the kept number or address ends it.
    AskUserAction(CommandPanel* panel, const MCHAR* prefix);
    // A question still shown closes.
    ~AskUserAction() override;

    bool instanceof(int classId) const override;
    // Asks prefix and the kept text in the box; nothing while a question of this action is open.
    void run() override;
    // What the action does on yes.
    virtual void perform() = 0;
    // The box's answer: "BTN_YES" performs; any answer closes the box.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

    // The number or address the question names.
    const String& getSubject() const { return subject; }

protected:
    String subject;

private:
    const MCHAR* prefix;
    // The open box, or null.
    MWTComponent* box = nullptr;
};
