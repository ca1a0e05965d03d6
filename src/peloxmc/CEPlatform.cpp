// Static helpers over the phone's shell, locale and telephony.
#include "peloxmc/CEPlatform.h"

#include <mutex>
#include <string>

#include "mawt/Component.h"
#include "mbase/Log.h"
#include "peloxmc/PlatformGlue.h"
#include "platform/os/Locale.h"
#include "platform/os/Process.h"
#include "platform/phone/Telephony.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"

namespace {

// Gives callers phone calls, the browser, full screen and locale codes with plain results: text, a
// handle, or 1 and 0. Numbers and web addresses pass a cleaning step first, and an empty text from
// it stops the request before anything is started. Entries of the system libraries are looked up
// by name at each use, so a device without them gets 0. The browser's name is shared under
// browserLock, while the cached menu bar has no lock and relies on staying in the UI thread.
constexpr int LOG_ERROR = 4;
// The digits of a number a failure names; the rest stays out of the log.
constexpr int SHOWN_DIGITS = 3;

std::mutex browserLock;
String& browserProgram()
{
    // Created on first use, so it does not depend on the order in which other static objects are
    // built. It hands out a reference to the shared text, so browserLock must be held while the
    // result is used.
    static String program(CEPlatform::DEFAULT_BROWSER);
    return program;
}

// The window's menu bar made by getMenuBar (UI thread).
plat::WindowHandle cachedMenuBar = 0;

String localeCode(int kind) { return String(plat::localeInfo(CEPlatform::getLocaleId(), kind).c_str()); }

// "...456": the last digits of a number only.
String shortened(const String& number)
{
    // "5551234" becomes "...234"; a text of three units or fewer is shown whole behind the dots.
    const int from = number.length() > SHOWN_DIGITS ? number.length() - SHOWN_DIGITS : 0;
    return String(u"...") + number.substring(from, number.length());
}

bool startsWithIgnoreCase(const String& text, const MCHAR* prefix)
{
    const String head(prefix);
    // The length is tested first, so substring is not asked for more than the text has.
    return text.length() >= head.length() && text.substring(0, head.length()).equalsIgnoreCase(head.c_str());
}

} // namespace

uint32_t CEPlatform::getLocaleId() { return plat::LOCALE_USER_DEFAULT; }

String CEPlatform::getLanguageCode() { return localeCode(plat::LOCALE_ISO639_LANGUAGE); }

String CEPlatform::getCountryCode() { return localeCode(plat::LOCALE_ISO3166_COUNTRY); }

String CEPlatform::cleanPhoneNumber(const String& number)
{
    String cleaned;
    bool digit = false;
    for (int i = 0; i < number.length(); ++i) {
        MCHAR c = number.charAt(i);
        if (c == u'P' || c == u'W')
            c = static_cast<MCHAR>(c - u'A' + u'a');
        digit = digit || (c >= u'0' && c <= u'9');
        // Anything else is dropped, not refused: "+49 (30) 12P3" becomes "+493012p3".
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'p' || c == u'w' || c == u',')
            cleaned.append(c);
    }
    // Signs alone make no number: "+,p" gives an empty text, which makePhoneCall refuses.
    return digit ? cleaned : String();
}

int CEPlatform::makePhoneCall(const String& number)
{
    const String cleaned = cleanPhoneNumber(number);
    if (cleaned.length() == 0) {
        Log::getLog()->log(String(u"CEPlatform::makePhoneCall(): no number to call"), LOG_ERROR);
        return 0;
    }
    // The cast is not checked by the compiler, so MakeCallProc must match the entry named here.
    auto call = reinterpret_cast<plat::MakeCallProc>(plat::findTelephonyEntry("cellcore.dll", "tapiRequestMakeCallW"));
    if (!call) {
        Log::getLog()->log(String(u"CEPlatform::makePhoneCall(): no phone to call ") + shortened(cleaned), LOG_ERROR);
        return 0;
    }
    const int32_t result = call(cleaned.c_str(), nullptr, nullptr, nullptr);
    // The telephony call answers 0 for success, the reverse of this method's own result.
    if (result == 0)
        return 1;
    String line(u"CEPlatform::makePhoneCall(): the call to ");
    line.append(shortened(cleaned)).append(u" failed: ").append(static_cast<int>(result));
    Log::getLog()->log(line, LOG_ERROR);
    return 0;
}

plat::WindowHandle CEPlatform::getMenuBar(plat::WindowHandle window)
{
    // One test covers both the first call and a bar whose window has been destroyed since. While
    // the cached bar exists, the window argument has no effect.
    if (!plat::isWindow(cachedMenuBar))
        cachedMenuBar = NewEmptyMenuBar(window);
    return cachedMenuBar;
}

int CEPlatform::setFullScreen(Component* component, bool showInputButton, bool showTaskBar)
{
    auto fullScreen = reinterpret_cast<plat::FullScreenProc>(plat::findShellEntry("aygshell.dll", "SHFullScreen"));
    const plat::WindowHandle window = component ? component->getWindowHandle() : 0;
    plat::shellShowMenuBar(getMenuBar(window), showInputButton);
    if (!fullScreen)
        return 0;
    // Both switches are made before their results are joined, so a failure of the first does not
    // keep the task bar from being set.
    const bool button =
        fullScreen(window, showInputButton ? plat::FULLSCREEN_SHOWSIPBUTTON : plat::FULLSCREEN_HIDESIPBUTTON);
    const bool taskBar =
        fullScreen(window, showTaskBar ? plat::FULLSCREEN_SHOWTASKBAR : plat::FULLSCREEN_HIDETASKBAR);
    return button && taskBar ? 1 : 0;
}

String CEPlatform::cleanWebAddress(const String& address)
{
    String url = startsWithIgnoreCase(address, u"www.") ? String(u"http://") + address : address;
    // The scheme is required, so texts such as "file:" or a bare program name do not reach the
    // browser; upper and lower case count alike.
    if (!startsWithIgnoreCase(url, u"http://") && !startsWithIgnoreCase(url, u"https://"))
        return String();
    // One argument of the browser: no blank and no control character can split it or end it.
    for (int i = 0; i < url.length(); ++i)
        if (url.charAt(i) <= u' ' || url.charAt(i) == 0x7F)
            return String();
    if (url.length() <= url.indexOf(u':') + 3)
        return String();
    return url;
}

int CEPlatform::openUrl(const String& address)
{
    const String url = cleanWebAddress(address);
    if (url.length() == 0) {
        Log::getLog()->log(String(u"CEPlatform::openUrl(): not a web address"), LOG_ERROR);
        return 0;
    }
    // Works on a copy, so the lock is not held while the process starts. The result 1 means that
    // the browser was started, not that the page opened.
    const String program = getBrowser();
    return plat::startProcess(std::u16string(program.c_str(), static_cast<size_t>(program.length())),
                              std::u16string(url.c_str(), static_cast<size_t>(url.length())))
               ? 1
               : 0;
}

void CEPlatform::setBrowser(const String& program)
{
    std::lock_guard<std::mutex> held(browserLock);
    browserProgram() = program;
}

String CEPlatform::getBrowser()
{
    std::lock_guard<std::mutex> held(browserLock);
    // The copy for the caller is made before the lock is released, so a setBrowser from another
    // thread cannot change the text halfway through.
    return browserProgram();
}
