// A push button backed by the system's button control; a click reaches it as an action event.
#include "mawt/NativeButton.h"

#include "mawt/ComponentPeer.h"
#include "mawt/MawtClassIds.h"
#include "platform/ui/Messages.h"

// Keeps the label in a field and takes both colours from the system; the window comes only with
// createPeer, which hands over whatever label is current, while setLabel stores the new one before
// passing it on.
NativeButton::NativeButton(const String& label) : label(label)
{
    background = Color::fromPlatformColor(plat::getSysColor(plat::SYSCOLOR_BTNFACE));
    foreground = Color::fromPlatformColor(plat::getSysColor(plat::SYSCOLOR_BTNTEXT));
}

bool NativeButton::instanceof(int id) const { return id == OID_NATIVEBUTTON || Component::instanceof(id); }

void NativeButton::createPeer()
{
    // A second call keeps the window already attached.
    if (peer)
        return;
    attachPeer(createChildWindow(u"BUTTON", u"mawtbutton",
                                 plat::WINDOW_CHILD | plat::WINDOW_TABSTOP | plat::BUTTON_PUSH),
               false);
    peer->nativeControl = true;
    giveText(label);
}

void NativeButton::setLabel(const String& newLabel)
{
    label = newLabel;
    giveText(label);
}
