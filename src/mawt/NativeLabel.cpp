// A static text backed by the system's static control: left (0), centred (1) or right (2).
#include "mawt/NativeLabel.h"

#include "mawt/ComponentPeer.h"
#include "mawt/MawtClassIds.h"
#include "platform/ui/Messages.h"

namespace {

// Text and alignment live in fields, so they can be set before the window exists: createPeer
// builds the control from them, and the setters store the new value before passing it on.
uint32_t alignmentStyle(int alignment)
{
    return alignment == 1 ? plat::STATIC_CENTER : alignment == 2 ? plat::STATIC_RIGHT : plat::STATIC_LEFT;
}

} // namespace

NativeLabel::NativeLabel(const String& text, int alignment) : alignment(alignment), text(text) {}

bool NativeLabel::instanceof(int id) const { return id == OID_NATIVELABEL || Component::instanceof(id); }

void NativeLabel::createPeer()
{
    if (peer)
        return;
    attachPeer(createChildWindow(u"Static", u"mawtlabel", plat::WINDOW_CHILD | alignmentStyle(alignment)), false);
    peer->nativeControl = true;
    giveText(text);
}

void NativeLabel::setText(const String& newText)
{
    if (text.equals(&newText))
        return;
    text = newText;
    giveText(text);
}

void NativeLabel::setAlignment(int newAlignment)
{
    alignment = newAlignment;
    if (!peer)
        return;
    // The alignment occupies the two lowest style bits, so they are cleared first; otherwise going
    // from centred to right would leave the old bit set beside the new one.
    plat::setWindowStyle(peer->window, (plat::getWindowStyle(peer->window) & ~3u) | alignmentStyle(alignment));
    repaint();
}
