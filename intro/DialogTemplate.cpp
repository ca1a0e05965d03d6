// A dialog's layout in dialog units: its size, font and style, and each control's class, text, style and place.
#include "intro/DialogTemplate.h"

const DialogControl* DialogTemplate::control(int id) const
{
    for (const DialogControl& c : controls_)
        if (c.id == id)
            return &c;
    return nullptr;
}
