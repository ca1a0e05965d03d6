// The info bubble's web link.
#include "peloxmc/WebLinkAction.h"

#include <string>

#include "mbase/Log.h"
#include "platform/os/Process.h"

namespace {

constexpr int LOG_ERROR = 4;

} // namespace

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

void WebLinkAction::run()
{
    bool plain = address.length() > 0 && address.charAt(0) != u'-';
    for (int i = 0; plain && i < address.length(); ++i)
        plain = address.charAt(i) > u' ' && address.charAt(i) != 0x7F;
    if (!plain) {
        Log::getLog()->log(String(u"WebLinkAction: not an address: ") + address, LOG_ERROR);
        return;
    }
    plat::startProcess(BROWSER, std::u16string(address.c_str(), address.length()));
}
