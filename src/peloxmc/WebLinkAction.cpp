// The info bubble's web link.
#include "peloxmc/WebLinkAction.h"

#include "peloxmc/CEPlatform.h"

// Takes a text as a web address if it holds one of two markers and opens it when run; a refused
// text leaves the earlier address in place.
bool WebLinkAction::instanceof(int classId) const
{
    return classId == OID_WEBLINKACTION || classId == OID_MARKERACTION || Object::instanceof(classId);
}

bool WebLinkAction::accepts(const String& text)
{
    if (text.indexOf(String(u"www.")) < 0 && text.indexOf(String(u".com")) < 0)
        return false;
    address = text;
    return true;
}

void WebLinkAction::run() { CEPlatform::openUrl(address); }
