// The info bubble's web link that asks first.
#include "peloxmc/OpenUrlAction.h"

#include "peloxmc/CEPlatform.h"
#include "peloxmc/WebLinkAction.h"

// accepts keeps the whole line in subject, clone carries it into the copy, and perform reads it
// there; a refused text leaves subject unchanged.
bool OpenUrlAction::accepts(const String& text)
{
    if (!WebLinkAction::namesWebAddress(text))
        return false;
    subject = text;
    return true;
}

OpenUrlAction* OpenUrlAction::clone()
{
    OpenUrlAction* copy = new OpenUrlAction(panel);
    copy->subject = subject;
    return copy;
}

void OpenUrlAction::perform() { CEPlatform::openUrl(subject); }
