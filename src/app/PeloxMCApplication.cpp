// The product's application object.
#include "app/PeloxMCApplication.h"

#include "app/PeloxMCPanel.h"
#include "app/RouteSender.h"
#include "mawt/Dimension.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "peloxmc/CEPlatform.h"
#include "peloxmc/PeloxMCFrame.h"
#include "peloxmc/PlatformGlue.h"

namespace {

// Start parameters are copied into the application's fields, the session id is built from the
// installation id, and gestures are handed on to the main panel. readStartParameters has to run
// before makeSessionId for the logged line to show the given appid.
constexpr int LOG_ERROR = 4;

} // namespace

PeloxMCApplication::PeloxMCApplication()
{
    version.major = 1;
    version.minor = 2;
    getTrigger()->registerClient(&timerTasks, true);
}

PeloxMCApplication::~PeloxMCApplication()
{
    // Takes back the constructor's registration before the trigger is left and before the object's
    // members are destroyed.
    getTrigger()->registerClient(&timerTasks, false);
    leaveTrigger();
}

MApplicationFrame* PeloxMCApplication::newFrame(const String& frameTitle, Rectangle* bounds)
{
    return new PeloxMCFrame(frameTitle, bounds);
}

void PeloxMCApplication::createFrame(Component* component, const String& frameTitle, int flags)
{
    // Filled in by getScreenSize; the frame then covers the screen from its top left corner.
    Dimension screen(0, 0);
    Toolkit::getDefaultToolkit()->getScreenSize(screen);
    showInFrame(component, frameTitle, flags, Rectangle(0, 0, screen.width, screen.height));
}

void PeloxMCApplication::showError(const String& frameTitle, const String& message)
{
    // Logged first, so the text is already recorded while the message is on display.
    Log::getLog()->log(frameTitle + u": " + message, LOG_ERROR);
    ShowErrorMessage(frameTitle, message);
}

void PeloxMCApplication::readStartParameters()
{
    struct Field {
        const MCHAR* key;
        String* target;
    };
    for (Field f : {Field{u"map", &mapName}, Field{u"host", &host}, Field{u"mid", &mid}, Field{u"appid", &appid},
                    Field{u"mapvendor", &mapVendor}})
        if (const String* value = getParameter(String::borrow(f.key), nullptr))
            *f.target = *value;
    if (const String* value = getParameter(String(u"port"), nullptr))
        port = Integer::parseInt(*value);
    // The browser and the web address are passed to static setters instead of being kept in this
    // object.
    if (const String* browser = getParameter(String(u"browser"), nullptr))
        CEPlatform::setBrowser(*browser);
    if (const String* web = getParameter(String(u"webaddress"), nullptr))
        RouteSender::setWebAddress(*web);
}

void PeloxMCApplication::makeSessionId()
{
    // The installation id is the device's id towards the map service, also when the session id is given.
    loadInstallationId(installationId);
    if (const String* given = getParameter(String(u"sid"), nullptr)) {
        sessionId = *given;
    } else {
        sessionId = installationId;
        sessionId.append(u's');
        const int digits = secureNineDigits();
        // Installation id "A1" and digits 123456789 give "A1s123456789". When the number is 0 or
        // negative, the session id ends at the "s".
        if (digits > 0)
            sessionId.append(digits);
    }
    Log::getLog()->log(String(u"appid: ") + appid + u" version:" + version.toString(), LOG_ERROR);
}

void PeloxMCApplication::zoomInRect(int left, int right, int top, int bottom)
{
    // A gesture that arrives while there is no main panel is dropped; the two methods below do the
    // same.
    if (mainPanel)
        mainPanel->gestureZoomIn(left, right, top, bottom);
}

void PeloxMCApplication::zoomOutRect(int left, int right, int top, int bottom)
{
    if (mainPanel)
        mainPanel->gestureZoomOut(left, right, top, bottom);
}

void PeloxMCApplication::panGesture(int direction, int x1, int y1, int x2, int y2)
{
    if (mainPanel)
        mainPanel->gesturePan(direction, x1, y1, x2, y2);
}
