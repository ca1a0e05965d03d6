// Static helpers over the phone's shell, locale and telephony: locale codes, phone calls, the main window's menu bar
// and full screen, and web addresses opened in the browser.
#pragma once

#include <cstdint>

#include "mbase/String.h"
#include "platform/ui/WindowSystem.h"

class Component;

class CEPlatform {
public:
    // The browser openUrl starts unless the settings name another ("browser").
    static constexpr const MCHAR* DEFAULT_BROWSER = u"iexplore.exe";

    // The decimal separator of numbers the program writes: ".".
    static MCHAR getDecimalSeparator() { return u'.'; }
    // The id of the device's user locale.
    static uint32_t getLocaleId();
    // The ISO 639-1 code of the user locale's language in lower case ("de"); empty when it has none.
    static String getLanguageCode();
    // The ISO 3166-1 code of the user locale's country in upper case ("AT"); empty when it has none.
    static String getCountryCode();
    // Places a call to number cleaned to its digits, "+", "p", "w" and ","; 1 when the phone placed it, 0 without a
    // phone, without a digit or when the phone refuses (the number is never logged whole).
    static int makePhoneCall(const String& number);
    // The window's menu bar: the one made before while it exists, else a new empty, hidden one; 0 when the shell
    // makes none.
    static plat::WindowHandle getMenuBar(plat::WindowHandle window);
    // Shows the input-panel button and the menu bar (showInputButton) or hides them, then shows or hides the task bar
    // (showTaskBar), for the component's window; 1 when both shell calls succeeded.
    static int setFullScreen(Component* component, bool showInputButton, bool showTaskBar);
    // Opens address (http or https; one starting "www." gets "http://") in the browser, as its one argument; 1 when
    // the browser started, 0 for any other address (control characters and blanks, a leading "-") or a failed start.
    static int openUrl(const String& address);
    // The browser program openUrl starts (a device path); the application sets it from its settings.
    static void setBrowser(const String& program);
    static String getBrowser();

    // The number as makePhoneCall places it: its digits, "+", "p", "w" and "," ("P" and "W" in lower case); empty
    // when no digit remains.
    static String cleanPhoneNumber(const String& number);
    // The address as openUrl opens it, or empty when it opens none.
    static String cleanWebAddress(const String& address);
};
