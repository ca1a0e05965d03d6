// A line the skin adds to the info bubble ("USERDEFINED_ACTIONS"): picking it reports the action's name with the
// bubble's map position to the handler of such actions.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"

class UserDefinedAction : public Object, public MarkerAction {
public:
    // Receives the named actions of the bubble.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void userAction(const String& name, const String& text, int x, int y) = 0;
    };

    // handler may be null: running then does nothing.
    UserDefinedAction(const String& name, int x, int y, Handler* handler)
        : name(name), x(x), y(y), handler(handler)
    {
    }
    bool instanceof(int classId) const override
    {
        return classId == OID_MARKERACTION || Object::instanceof(classId);
    }
    // The line is made for the action: no text selects it.
    bool accepts(const String&) override { return false; }
    // Hands the name, an empty text and the map position to the handler.
    void run() override
    {
        if (handler)
            handler->userAction(name, String(), x, y);
    }
    UserDefinedAction* clone() override { return new UserDefinedAction(name, x, y, handler); }

    const String& getName() const { return name; }

private:
    String name;
    int x;
    int y;
    Handler* handler;
};
