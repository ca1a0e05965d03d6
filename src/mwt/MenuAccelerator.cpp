// The key hint of a menu item.
#include "mwt/MenuAccelerator.h"

#include "mbase/Log.h"
#include "mwt/MwtClassIds.h"

namespace {

// Turns the text of a menu item's key hint into the modifier bits and key code stored in the
// object. The text is set on the label first, then searched for the skin's modifier names, and its
// last part is read as the key.
constexpr int LOG_ERROR = 4;
constexpr int FUNCTION_KEY_BASE = 1007;

bool isDigit(MCHAR c) { return c >= u'0' && c <= u'9'; }

} // namespace

bool MenuAccelerator::instanceof(int classId) const
{
    return classId == OID_MENUACCELERATOR || MWTComponent::instanceof(classId);
}

void MenuAccelerator::setAccelerator(const String& keyText)
{
    autoWidth = true;
    setText(&keyText, nullptr);
    // The shift uses the width of the new text, so it has to follow setText.
    home.x = (int16_t)(home.x + home.width);
    setVisible(true);
    modifiers = 0;
    const struct {
        const MCHAR* key;
        int bit;
    } names[] = {{u"T_ACCEL_CTRL", CTRL}, {u"T_ACCEL_ALT", ALT}, {u"T_ACCEL_SHIFT", SHIFT}};
    for (const auto& n : names) {
        const String* localised = getSkinString(String(n.key));
        if (localised && localised->length() > 0 && keyText.indexOf(*localised) >= 0)
            modifiers |= n.bit;
    }
    // Without a "-" lastIndexOf gives -1 and the whole text is the key.
    const String key = keyText.substring(keyText.lastIndexOf(u'-') + 1);
    const int n = key.length();
    keyCode = NO_KEY;
    if (n == 1) {
        keyCode = key[0];
    } else if ((n == 2 || n == 3) && key[0] == u'F' && isDigit(key[1]) && (n == 2 || isDigit(key[2]))) {
        // "F12" gives 1007 + 1 * 10 + 2 = 1019.
        keyCode = FUNCTION_KEY_BASE + (n == 2 ? key[1] - u'0' : (key[1] - u'0') * 10 + key[2] - u'0');
    } else {
        // A skin error: the hint stays on show but answers no key.
        Log::getLog()->log(String(u"MenuAccelerator: key text of the wrong form: \"") + keyText + u"\"", LOG_ERROR);
    }
}
