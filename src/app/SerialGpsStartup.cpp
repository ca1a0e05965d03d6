// The serial GPS provider made through the socket library's start-up.
#include "app/SerialGpsStartup.h"

#include "app/CommGpsProvider.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "platform/net/SocketLibrary.h"

namespace {

constexpr int LOG_ERROR = 4;

} // namespace

void startWinsock()
{
    const MCHAR* text = nullptr;
    switch (plat::socketLibraryStartup(plat::SOCKET_LIBRARY_VERSION)) {
    case plat::SOCKET_E_SYSNOTREADY:
        text = u"WSAStartup failed: NOTREADY";
        break;
    case plat::SOCKET_E_VERNOTSUPPORTED:
        text = u"WSAStartup failed: VERNOTSUPPORTED";
        break;
    case plat::SOCKET_E_PROCLIM:
        text = u"WSAStartup failed: EPROCLIM";
        break;
    case plat::SOCKET_E_FAULT:
        text = u"WSAStartup failed: WSAFAULT";
        break;
    // Success and any code without a line of its own end here, with nothing logged.
    default:
        return;
    }
    Log::getLog()->log(String(text), LOG_ERROR);
}

CommGpsProvider* createSerialGpsProvider(MGPSListener* listener, GpsMessageSink* sink)
{
    // Comes before the constructor so that the provider finds the library started; the outcome is
    // not passed back, so a failure shows only in the log.
    startWinsock();
    return new CommGpsProvider(listener, sink);
}

void disposeSerialGpsProvider(CommGpsProvider* provider)
{
    // The provider goes while the library is still up. The clean-up below also runs for null,
    // since it pairs with the start-up in createSerialGpsProvider.
    if (provider)
        provider->dispose();
    plat::socketLibraryCleanup();
}

// Pairs with a direct call of startWinsock; disposeSerialGpsProvider already does its own
// clean-up.
void stopWinsock() { plat::socketLibraryCleanup(); }
