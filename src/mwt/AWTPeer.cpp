// A native toolkit control hosted in the widget tree.
#include "mwt/AWTPeer.h"

#include "mawt/Event.h"
#include "mawt/NativeTextField.h"
#include "mawt/Toolkit.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"

namespace {
enum { KEY_TAB = 9, KEY_UP = 1004, KEY_DOWN = 1005 };
}

AWTPeer::~AWTPeer()
{
    if (!control)
        return;
    if (skinRP) {
        // The focus moves to the panel first, so that it does not stay on a control about to be
        // hidden.
        skinRP->requestFocus();
        if (control->isVisible())
            control->hide();
        // Under the panel's lock the control leaves both the panel and nativeOwners, so that
        // neither still names it once it is deleted.
        skinRP->lock();
        skinRP->remove(control);
        skinRP->nativeOwners.remove(control, false, false);
        skinRP->unlock();
    }
    // The UI thread may be handling an event of the control: off it, the control goes there (or with the panel's
    // window, should that go first).
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && !toolkit->isUIThread() && skinRP && toolkit->deleteLater(skinRP, control))
        return;
    // Reached on the UI thread, without a toolkit or panel, or when deleteLater answers false.
    delete control;
}

bool AWTPeer::instanceof(int classId) const { return classId == OID_AWTPEER || MWTComponent::instanceof(classId); }

void AWTPeer::initSkin(MWTComponent* parent, const String* skinName)
{
    MWTComponent::initSkin(parent, skinName);
    // A widget named Edit tries Edit_ARGS first and falls back to ARGS under its key prefix.
    String* args = name ? getSkinString(*name + u"_ARGS") : nullptr;
    if (!args)
        args = getSkinString(keyPrefix + u"ARGS");
    setArgs(args, u",");
    const String* first = nextArg();
    type = first ? *first : String();
    // Any other type leaves control null, and the methods below then do only the widget's own
    // part.
    if (type.equals(u"TextField"))
        control = new NativeTextField(String(), 0);
    if (control) {
        // Hidden until the widget shows in a shown tree.
        control->hide();
        attachNative(control, true);
    }
    if (Rectangle* r = getSkinRect(keyPrefix + u"INS"))
        insets = *r;
    flags |= FOCUSABLE;
}

void AWTPeer::setBounds(int x, int y, int w, int h)
{
    MWTComponent::setBounds(x, y, w, h);
    // A hidden control is not placed here, so its bounds can lag behind the widget's.
    if (!control || !control->isVisible())
        return;
    int px = 0, py = 0;
    // Bounds are relative to the parent, so the offsets are summed up to the root: x 10 in a root
    // at 0 with a panel at 30 between gives 40.
    for (MWTComponent* c = this; c; c = c->parent) {
        px += c->bounds.x;
        py += c->bounds.y;
    }
    // The width and height of insets are the right and bottom margins, not a size: w 100 with x 4
    // and width 6 leaves the control 90 wide.
    control->setBounds(px + insets.x, py + insets.y, w - insets.x - insets.width, h - insets.y - insets.height);
}

void AWTPeer::setDisabled(bool disabled)
{
    MWTComponent::setDisabled(disabled);
    if (!control)
        return;
    if (disabled)
        control->disable();
    else
        control->enable();
}

int AWTPeer::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (control && id == Event::GOT_FOCUS && source == this)
        control->requestFocus();
    if (control && id == Event::KEY_PRESSED && event && event->target == control &&
        (event->key == KEY_TAB || (hasCursorFocus() && (event->key == KEY_UP || event->key == KEY_DOWN)))) {
        // The key is replayed as one of the panel's own. The new target also keeps the replay from
        // matching the test above again. If the widget still owns the focus afterwards, the
        // control gets back the keyboard focus that the panel took.
        skinRP->requestFocus();
        event->target = static_cast<Component*>(skinRP);
        skinRP->handleEvent(*event);
        if (skinRP->focusOwner == this)
            control->requestFocus();
        return 1;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

String AWTPeer::getText()
{
    NativeTextField* field = dynamic_cast<NativeTextField*>(control);
    return field ? field->getText() : String();
}

void AWTPeer::setText(const String& text)
{
    if (NativeTextField* field = dynamic_cast<NativeTextField*>(control))
        field->setText(text);
}
