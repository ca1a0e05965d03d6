// How the pen dialogs that confirm what the user typed answer keys and clicks.
#pragma once

#include <functional>
#include <initializer_list>

class Event;
class MWTComponent;

class InputDialogEvents {
public:
    // A key released in one of fields (or in a native text peer) updates the confirm button; Enter, pressed or
    // handed on by a field as its action, and a click on the confirm button close with ok while the button is
    // enabled; Escape and a click on "BTN_CANCEL" close without. Answers false, having done nothing, for any other
    // event. close may delete the dialog: nothing of it is touched after.
    static bool handle(int id, MWTComponent* source, bool flag, const Event* event,
                       std::initializer_list<const MWTComponent*> fields, const MWTComponent* confirm,
                       const std::function<void()>& updateConfirm, const std::function<void(bool)>& close);
};
