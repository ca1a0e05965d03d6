// The object behind one user action that outlives a single event: the receiver of a dialog's events.
#pragma once

#include "mbase/Object.h"
#include "platform/PlatformTypes.h"

class CommandPanel;
class MWTComponent;
class ServiceContext;

class UICommand : public Object {
public:
    // Dialog event codes.
    static constexpr int EVENT_POSITIVE = 4;
    static constexpr int EVENT_NEGATIVE = 5;
    static constexpr int EVENT_EXIT = 9;

    // Keeps the panel and its service context (neither owned).
    explicit UICommand(CommandPanel* panel);
    ~UICommand() override;

    // A dialog reports an event: code, a value (the pressed button's name as a MCHAR text, a record or an index, as
    // the dialog defines it) and the dialog. The default does nothing and answers 0.
    virtual int handleEvent(int code, MWORD value, MWTComponent* dialog);
    virtual CommandPanel* getPanel();
    // Whether the command deletes itself once its dialog is answered. A panel that goes while such a dialog is
    // still open deletes the command in the dialog's stead.
    virtual bool deletesItself() const { return false; }
    // Whether command is a command not yet deleted: a dialog may still name the command that deleted itself.
    static bool isLive(const UICommand* command);

    UICommand(const UICommand&) = delete;
    UICommand& operator=(const UICommand&) = delete;

protected:
    CommandPanel* panel;
    ServiceContext* context;
};
