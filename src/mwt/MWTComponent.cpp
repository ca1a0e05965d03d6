// The base of every skin-driven widget: skin set-up, children, layout, sliding, focus, events and posting.
#include "mwt/MWTComponent.h"

#include <typeinfo>
#include <vector>

#include "mawt/Color.h"
#include "mawt/Component.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mbase/Assert.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Properties.h"
#include "mbase/StringTokenizer.h"
#include "mbase/System.h"
#include "mwt/AppContext.h"
#include "mwt/ChildSpec.h"
#include "mwt/ImageResource.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KEY_TAB = 9;
constexpr int KEY_UP = 1004;
constexpr int KEY_DOWN = 1005;

// The dispatches running on this thread, and the widgets deleted inside them that wait for the outermost one's end.
thread_local int dispatchDepth = 0;
thread_local std::vector<MWTComponent*> deferredDeletions;

// One animation step: a fifth of the distance left, but at least one pixel, so a slide slows down
// and still lands exactly on its target. A distance of 100 gives 20, then 80 gives 16; from 6
// downwards the step is 1. Division truncates towards zero, so negative distances behave alike.
int stepTowards(int d)
{
    if (d >= 6 || d <= -6)
        return d / 5;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

int hexValue(MCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The character of the four hexadecimal digits at s[i], or -1 when they are not four digits.
int hexChar(const String& s, int i)
{
    // "0041" runs through 0, 0, 4 and 65, the letter A. Four digits give at most 65535, so -1
    // cannot be mistaken for a character.
    int v = 0;
    for (int k = 0; k < 4; ++k) {
        int d = hexValue(s.charAt(i + k));
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Whether the child named childName, declared in w's skin as declared, would be set up exactly like one of w's
// ancestors or w itself: the same declaring skin text gives it the same declaration, and its skin and key prefix
// depend on nothing else (a "#clone" also on the declaring prefix). It would then build itself inside itself again
// without end.
bool repeatsAncestor(const MWTComponent* w, const String& childName, const ChildSpec* declared)
{
    const bool clone = declared->skinName.equals(u"#clone");
    // Each widget on the way up is tested together with its parent: same child name, created under
    // the same property set, compared by pointer. w has a skin here, because the declaration was
    // found in it.
    for (const MWTComponent* a = w; a->parent; a = a->parent) {
        const MWTComponent* p = a->parent;
        if (a->name && a->name->equals(&childName) && p->skin && p->skin->props == w->skin->props &&
            (!clone || p->keyPrefix.equals(&w->keyPrefix)))
            return true;
    }
    return false;
}

// The record comes from the toolkit's table of waiting call-backs, never from the message; it lives until it is
// run here or its panel goes (with the panel's window, which takes the table's entry along).
void runPostedUIEvent(MWORD word)
{
    SkinRP::PostedEvent* p = reinterpret_cast<SkinRP::PostedEvent*>(word);
    if (p->panel->claimPosted(p)) {
        // Keeps widgets that the handler disposes of in memory until it has returned. The record
        // itself is freed whether or not it could be claimed.
        MWTComponent::DispatchScope dispatch;
        p->target->handleSkinEvent(p->id, p->source, p->x, p->y, p->flag, p->arg, p->event);
    }
    delete p;
}

} // namespace

MWTComponent::MWTComponent() : createdChildren(10), children(10)
{
    bounds.clear();
    home.clear();
}

// The order matters. Waiting call-backs, embedded controls, focus and root are released while the
// parent link still stands, then the widget leaves its parent, then its children go, and the skin
// is freed last because created children may share it.
MWTComponent::~MWTComponent()
{
    if (skinRP) {
        skinRP->forgetPosted(this);
        forgetNativeComponents();
    }
    // The parent's requestFocus still reports LOST_FOCUS to this widget. Its derived part is
    // already destroyed, so the call reaches the MWTComponent version of the handler.
    if (skinRP && skinRP->focusOwner == this) {
        if (parent)
            parent->requestFocus();
        // A parent that cannot take the focus would leave the panel pointing at a deleted widget.
        if (skinRP->focusOwner == this)
            skinRP->focusOwner = nullptr;
    }
    if (skinRP && skinRP->root == this)
        skinRP->root = nullptr;
    if (parent)
        parent->removeChild(this);
    // Children on show are cut loose first, so that their own destructors do not call back into
    // this list. Being on show is not ownership: the widgets deleted are those in createdChildren.
    for (int i = 0; i < children.size(); ++i)
        static_cast<MWTComponent*>(children.elementAt(i))->parent = nullptr;
    children.removeAllElements(false);
    hoverChild = nullptr;
    // A created child on show in another parent (a menu, a pop-up) keeps that parent, so it leaves its list when
    // it is deleted here.
    for (int i = 0; i < createdChildren.size(); ++i) {
        // A child created but never put on show is not among the children handled above, yet
        // initSkin gave it this widget as parent, so that link is cleared here.
        MWTComponent* c = static_cast<MWTComponent*>(createdChildren.elementAt(i));
        if (c->parent == this)
            c->parent = nullptr;
    }
    createdChildren.removeAllElements(true);
    delete name;
    delete[] drawnRects;
    delete[] drawnPositions;
    delete[] surfaceTable;
    delete argumentSource;
    // A widget whose skin name starts with "#" merely points at its parent's skin. The one that
    // loaded the skin gives back the properties, fonts and image, and must outlive those that
    // share it.
    if ((flags & OWNS_SKIN) && skin) {
        AppContext* app = skinRP ? skinRP->appContext : nullptr;
        if (app && skin->props)
            app->releaseProperties(skin->props);
        if (skinRP) {
            // This includes the font that inheritAndDefault stored under "#DEFAULTFONT".
            HashtableEnumeration fonts;
            skin->fonts.elements(fonts);
            while (fonts.hasMoreElements())
                skinRP->releaseFont(static_cast<Font*>(fonts.nextElement()));
        }
        // An image borrowed from the parent's skin has ownsImage false and is left alone.
        if (app && skin->ownsImage && skin->image)
            app->releaseImage(skin->image);
        delete skin;
    }
}

bool MWTComponent::instanceof(int classId) const
{
    return classId == OID_MWTCOMPONENT || Object::instanceof(classId);
}

void MWTComponent::setName(const String& text)
{
    delete name;
    name = new String(text);
}

MWTComponent* MWTComponent::getRoot()
{
    MWTComponent* w = this;
    while (w->parent)
        w = w->parent;
    return w;
}

// Skin set-up.

void MWTComponent::initSkin(MWTComponent* newParent, const String* skinName)
{
    // Only the upward link is set. The widget joins the parent's children later, in addChild, so
    // until then it can inherit from the parent without being laid out or receiving pointer events
    // through it.
    parent = newParent;
    if (parent)
        skinRP = parent->skinRP;
    String given = skinName ? *skinName : String();
    // A widget without a skin name of its own shares its parent's skin under its own name.
    if (given.equalsIgnoreCase(u"none") || (given.length() == 0 && parent))
        given = u"#none";
    // These names share the parent's skin and differ in the key prefix. For a widget named "Ok",
    // "#none" gives "Ok_", so its background is read from "Ok_BGCOL"; "#Small" gives "Small_";
    // "#clone" takes over the parent's prefix unchanged.
    if (given.startsWith(u'#')) {
        skin = parent ? parent->skin : nullptr;
        flags &= ~OWNS_SKIN;
        if (given.equals(u"#none")) {
            keyPrefix = name ? *name : String();
            keyPrefix.append(u'_');
        } else if (given.equals(u"#clone")) {
            keyPrefix = parent ? parent->keyPrefix : String();
        } else {
            keyPrefix = given.substring(1);
            keyPrefix.append(u'_');
        }
    } else if (given.length() > 0) {
        // A skin of its own is read without a prefix, so the background key is plain "BGCOL".
        initOwnSkin(given);
    } else {
        keyPrefix.clear();
    }

    // A null from these look-ups means that the skin has no such entry; inheritAndDefault fills
    // the gaps.
    background = getSkinColor(keyPrefix + u"BGCOL");
    foreground = getSkinColor(keyPrefix + u"FGCOL");
    foregroundHighlight = getSkinColor(keyPrefix + u"FGCOL_HL");
    foregroundPressed = getSkinColor(keyPrefix + u"FGCOL_PRESSED");
    disabledColour = getSkinColor(keyPrefix + u"DISCOL");
    font = getSkinFont(keyPrefix + u"FONT");
    // The presence of the key counts, not its text: "CURSORFOCUS" with the value "0" switches the
    // flag on as well. The same holds for "HL".
    if (getSkinString(keyPrefix + u"CURSORFOCUS"))
        flags |= CURSOR_FOCUS;
    else
        flags &= ~CURSOR_FOCUS;
    if (getSkinString(keyPrefix + u"HL"))
        flags |= HIGHLIGHT_ON_HOVER;
    else
        flags &= ~HIGHLIGHT_ON_HOVER;
    // Has to run before the listed children are created, since they inherit colours, font and the
    // cursor focus flag from this widget during their own initSkin.
    inheritAndDefault();
    createListed(keyPrefix + u"PRELOAD", false);
    createListed(keyPrefix + u"PRESHOW", true);
    flags |= SKIN_INITIALISED;
}

// Loads the property file and image for a widget with its own skin. Without a panel, an
// application context or a property file the skin stays empty: look-ups then give null and the
// inherited or default values apply.
void MWTComponent::initOwnSkin(const String& skinName)
{
    keyPrefix.clear();
    skin = new Skin;
    flags |= OWNS_SKIN;
    AppContext* app = skinRP ? skinRP->appContext : nullptr;
    String folder = skinRP ? skinRP->skinFolder : String();
    skin->props = app ? app->loadProperties(folder + skinName, true, true) : nullptr;
    if (!skin->props) {
        Log::getLog()->log(String(u"MWTComponent::initSkin() unable to find property file for ") + skinName, LOG_ERROR);
        return;
    }
    // Without an IMAGE entry the image is looked up under the skin's own name. The value "none"
    // borrows the parent's image, which must then not be released with this skin.
    const String* imageKey = skin->props->getProperty(String(u"IMAGE"));
    String imageName = imageKey ? *imageKey : skinName;
    if (imageName.equalsIgnoreCase(u"none")) {
        skin->image = parent && parent->skin ? parent->skin->image : nullptr;
        skin->ownsImage = false;
    } else {
        // app cannot be null here, because the properties checked above could only be loaded
        // through it.
        skin->image = app->getImage(folder + imageName, nullptr, imageKey == nullptr, 0, 1, nullptr);
        skin->ownsImage = skin->image != nullptr;
    }
    skin->parseTypedEntries(skinRP);
}

// Three stages for each value: the skin's own entry, then the parent's, then a fixed default.
// Afterwards the colours are not null, while the font can still be null when there is no panel.
void MWTComponent::inheritAndDefault()
{
    if (parent) {
        if (!font)
            font = parent->font;
        if (!background)
            background = parent->background;
        if (!foreground)
            foreground = parent->foreground;
        if (!foregroundHighlight)
            foregroundHighlight = parent->foregroundHighlight;
        if (!foregroundPressed)
            foregroundPressed = parent->foregroundPressed;
        if (!disabledColour)
            disabledColour = parent->disabledColour;
        // The flag is only ever added: a child cannot switch off cursor focus that its parent has.
        flags |= parent->flags & CURSOR_FOCUS;
    }
    if (!background)
        background = &Color::white();
    if (!foreground)
        foreground = &Color::black();
    // Relies on the foreground having been settled just above; the highlighted and pressed colours
    // fall back to it.
    if (!foregroundHighlight)
        foregroundHighlight = foreground;
    if (!foregroundPressed)
        foregroundPressed = foreground;
    if (!disabledColour)
        disabledColour = &Color::gray();
    if (font)
        return;
    // The default font is kept in the skin under this key, so that widgets sharing the skin use
    // one font and the skin's owner releases it with the others.
    String defaultKey(u"#DEFAULTFONT");
    if (skin)
        font = static_cast<Font*>(skin->fonts.get(&defaultKey));
    if (font || !skinRP)
        return;
    font = skinRP->getFont(String(u"Helvetica"), 0, 12);
    if (skin && font)
        skin->fonts.put(new String(defaultKey), font, true, false);
}

// Creates the children named in a comma-separated entry and adds them to this widget. With show
// false their visibility is left as it is.
void MWTComponent::createListed(const String& key, bool show)
{
    const String* text = getSkinString(key);
    if (!text)
        return;
    StringTokenizer names(*text, u",");
    while (names.hasMoreTokens()) {
        String childName = names.nextToken(true);
        MWTComponent* child = findCreatedChild(childName, true);
        if (child && show)
            child->setVisible(true);
    }
}

// Skin accessors.

String* MWTComponent::getSkinString(const String& key)
{
    if (!skin || !skin->props)
        return nullptr;
    return skin->props->getProperty(key);
}

// Writes into the property set shared by the widgets on this skin. Colours, fonts and flags that
// initSkin has already read keep their old values.
void MWTComponent::setSkinString(const String& key, const String& value)
{
    if (skin && skin->props)
        skin->props->setProperty(key, value);
}

// A missing and an empty entry both give NO_INT, so test for it before computing with the result.
int MWTComponent::getSkinInt(const String& key)
{
    const String* text = getSkinString(key);
    if (!text || text->length() == 0)
        return NO_INT;
    return Integer::parseInt(*text, 10);
}

// The rectangle belongs to the skin and is shared by whoever asks for this key. Use
// getSkinRectCopy to get one that may be changed.
Rectangle* MWTComponent::getSkinRect(const String& key)
{
    return skin ? static_cast<Rectangle*>(skin->values.get(&key)) : nullptr;
}

// The caller owns the copy and has to delete it; null when the skin has no such rectangle.
Rectangle* MWTComponent::getSkinRectCopy(const String& key)
{
    Rectangle* r = getSkinRect(key);
    return r ? new Rectangle(r->x, r->y, r->width, r->height) : nullptr;
}

Font* MWTComponent::getSkinFont(const String& key)
{
    return skin ? static_cast<Font*>(skin->fonts.get(&key)) : nullptr;
}

Color* MWTComponent::getSkinColor(const String& key) { return skin ? skin->getColor(key) : nullptr; }

// A tilde anywhere in the text replaces the given delimiters, so arguments may then contain those:
// with a comma as delimiter, "a,b~c" yields "a,b" and "c". A null text counts as empty.
void MWTComponent::setArgs(const String* text, const MCHAR* delimiters)
{
    delete argumentSource;
    String source = text ? *text : String();
    argumentSource = new StringTokenizer(source, source.indexOf(u'~') >= 0 ? u"~" : delimiters);
}

const String* MWTComponent::nextArg()
{
    if (!argumentSource)
        return nullptr;
    String& token = argumentSource->nextToken(true);
    if (token.indexOf(String(u"\\u")) < 0)
        return &token;
    // A decoded argument lives in this one buffer, which the next argument containing an escape
    // overwrites. Copy the result to keep it.
    decodedArgument.clear();
    appendUnescaped(decodedArgument, token, 0, token.length());
    return &decodedArgument;
}

// Appends the characters from begin up to, but not including, end and turns each complete
// four-digit escape into its character. An escape that is malformed or cut off by end is copied as
// it stands.
void MWTComponent::appendUnescaped(String& out, const String& text, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        int c = -1;
        if (text[i] == u'\\' && text.charAt(i + 1) == u'u' && i + 6 <= end)
            c = hexChar(text, i + 2);
        if (c < 0) {
            out.append(text[i]);
            continue;
        }
        out.append(static_cast<MCHAR>(c));
        // The escape has six characters: five are skipped here and the sixth by the loop.
        i += 5;
    }
}

// Children.

MWTComponent* MWTComponent::createChildNoInit(const String& childName)
{
    // The result has its skin set up and is owned by createdChildren, but is not yet among the
    // children; findCreatedChild adds it. The search runs from the end, so the later of two
    // declarations with the same name wins.
    ChildSpec* declared = nullptr;
    for (int i = skin ? skin->children.size() - 1 : -1; i >= 0 && !declared; --i) {
        ChildSpec* s = static_cast<ChildSpec*>(skin->children.elementAt(i));
        if (s->name.equals(&childName))
            declared = s;
    }
    if (!declared) {
        String text(u"MWTComponent::createChildNoInit() error loading component: Unknown child name \"");
        text.append(childName).append(u"\" in \"").append(name ? *name : String()).append(u"\"");
        Log::getLog()->log(text, LOG_ERROR);
        return nullptr;
    }
    if (repeatsAncestor(this, childName, declared)) {
        String text(u"MWTComponent::createChildNoInit() error loading component: \"");
        text.append(childName).append(u"\" would contain itself in \"").append(name ? *name : String()).append(u"\"");
        Log::getLog()->log(text, LOG_ERROR);
        return nullptr;
    }
    String package = declared->package;
    if (package.equalsIgnoreCase(u"default"))
        package = skinRP ? skinRP->defaultPackage : String();
    else if (package.equalsIgnoreCase(u"mwt"))
        package = u"com.tarnwell.mwt";
    // With the package "mwt" and the class "List" this becomes "com.tarnwell.mwt.List", the form
    // that MWTClassFactory recognises.
    String className = package + u"." + declared->className;
    Object* made = skinRP && skinRP->appContext ? skinRP->appContext->createInstance(className) : nullptr;
    if (!made) {
        Log::getLog()->log(String(u"MWTComponent::createChildNoInit() error loading component: Unknown class ") + className,
                           LOG_ERROR);
        return nullptr;
    }
    // The object must pass both the class id test and the C++ cast. Otherwise it is deleted below,
    // since no list holds it yet.
    MWTComponent* child = made->instanceof(OID_MWTCOMPONENT) ? dynamic_cast<MWTComponent*>(made) : nullptr;
    if (!child) {
        Log::getLog()->log(String(u"MWTComponent::createChildNoInit() error loading component: Not a widget ") + className,
                           LOG_ERROR);
        delete made;
        return nullptr;
    }
    // From here on the child is deleted together with this widget, unless deleteChild takes it out
    // of the list first.
    createdChildren.addElement(child);
    // The name must be set before initSkin, which builds the "#none" key prefix from it.
    child->setName(declared->name);
    child->setHAnchor(declared->hAnchor);
    child->setVAnchor(declared->vAnchor);
    child->setLayer(declared->layer);
    child->setSlideX(declared->slideX);
    child->setSlideY(declared->slideY);
    // The skin entry named like the child is its home place, the input for the anchors in layout.
    // Without one, home stays cleared.
    if (Rectangle* r = getSkinRect(declared->name))
        child->home.setRect(r);
    child->keyPrefix = declared->skinName;
    child->initSkin(this, &declared->skinName);
    return child;
}

// Searches what this widget has created, not what it shows. A child that was removed, or that now
// sits in another parent, is therefore found again and brought back into the children. With create
// true an undeclared name is logged as an error and gives null.
MWTComponent* MWTComponent::findCreatedChild(const String& childName, bool create)
{
    MWTComponent* found = nullptr;
    for (int i = createdChildren.size() - 1; i >= 0 && !found; --i) {
        MWTComponent* c = static_cast<MWTComponent*>(createdChildren.elementAt(i));
        if (c->name && c->name->equals(&childName))
            found = c;
    }
    if (!found && create)
        found = createChildNoInit(childName);
    if (!found)
        return nullptr;
    if (!children.contains(found)) {
        addChild(found, -1);
        layout(-1, -1);
    }
    return found;
}

bool MWTComponent::declaresChild(const String& childName) const
{
    for (int i = skin ? skin->children.size() - 1 : -1; i >= 0; --i)
        if (static_cast<const ChildSpec*>(skin->children.elementAt(i))->name.equals(&childName))
            return true;
    return false;
}

// Asks for creation only when the skin declares the child, so an absent one gives null without an
// error in the log.
MWTComponent* MWTComponent::findOptionalChild(const String& childName)
{
    return findCreatedChild(childName, declaresChild(childName));
}

// Searches the children on show, depth first and starting with the last one, so of two equal names
// the one in the later branch is returned. Children that were created but not added are not found.
MWTComponent* MWTComponent::findChild(const String& childName)
{
    if (childName.length() == 0)
        return nullptr;
    for (int i = children.size() - 1; i >= 0; --i) {
        MWTComponent* c = static_cast<MWTComponent*>(children.elementAt(i));
        if (c->name && c->name->equals(&childName))
            return c;
        if (MWTComponent* deeper = c->findChild(childName))
            return deeper;
    }
    return nullptr;
}

void MWTComponent::deleteChild(MWTComponent* child)
{
    if (!createdChildren.contains(child))
        assertionFailed(__FILE__, __LINE__, "createdChilds.contains(child)", String());
    // Taken out of the list before disposal, otherwise this widget's destructor would delete the
    // child a second time.
    createdChildren.removeElement(child, false);
    child->dispose();
}

// Leaves the parent at once, but inside a dispatch the deletion waits, because callers further up
// the stack may still be using the widget. Outside a dispatch the widget is gone on return. A
// widget listed in a createdChildren has to come through deleteChild.
void MWTComponent::dispose()
{
    if (parent)
        parent->removeChild(this);
    if (dispatchDepth > 0) {
        deferredDeletions.push_back(this);
        return;
    }
    delete this;
}

MWTComponent::DispatchScope::DispatchScope() { ++dispatchDepth; }

MWTComponent::DispatchScope::~DispatchScope()
{
    if (--dispatchDepth > 0)
        return;
    // Widgets deleted here may dispose of others; those go at once.
    std::vector<MWTComponent*> gone;
    // The list is moved out first, so that a dispatch started by one of these destructors can fill
    // and empty its own list without disturbing this loop.
    gone.swap(deferredDeletions);
    for (MWTComponent* w : gone)
        delete w;
}

// An index below zero or beyond the end appends. The position matters for the pointer: within a
// layer, later children are asked first.
void MWTComponent::addChild(MWTComponent* child, int index)
{
    // Leaving the old parent first keeps a child from being listed twice. A freshly created child
    // also passes through here, since initSkin has already set its parent.
    if (child->parent)
        child->parent->removeChild(child);
    if (index < 0 || index > children.size())
        children.addElement(child);
    else
        children.insertElementAt(child, index);
    child->parent = this;
    // A layer is recorded as bit layer + 8, which keeps negative layers in range: layer -3 is bit
    // 5, layer 3 is bit 11.
    childLayerMask |= 1u << (child->getLayer() + 8);
}

// Detaches the child and also ends a press held by it or further down its hover chain. Without
// that, a widget would still hold the pointer when it is added again. A child without a parent is
// ignored.
void MWTComponent::removeChild(MWTComponent* child)
{
    if (!child || !child->parent)
        return;
    detachChild(child);
    dropPressesDown(child);
}

void MWTComponent::dropPressesDown(MWTComponent* widget)
{
    // The pointer is led down the hover children to the widget that holds it.
    for (MWTComponent* c = widget; c; c = c->hoverChild)
        c->dropPress();
}

// The part of a removal that leaves a running press alone. The child must belong to this widget.
void MWTComponent::detachChild(MWTComponent* child)
{
    if (!child || !child->parent)
        return;
    if (child->parent != this)
        assertionFailed(__FILE__, __LINE__, "child->parent == this", String());
    children.removeElement(child, false);
    if (hoverChild == child)
        hoverChild = nullptr;
    child->parent = nullptr;
    // Rebuilt from the remaining children instead of clearing one bit, because another child may
    // lie in the same layer.
    childLayerMask = 0;
    for (int i = 0; i < children.size(); ++i)
        childLayerMask |= 1u << (static_cast<MWTComponent*>(children.elementAt(i))->getLayer() + 8);
}

bool MWTComponent::reachable() const
{
    for (const MWTComponent* w = this; w; w = w->parent)
        if (!w->isVisible() || w->isDisabled())
            return false;
    return true;
}

// A widget does not count as its own ancestor, and null gives false.
bool MWTComponent::isAncestorOf(const MWTComponent* widget) const
{
    for (const MWTComponent* w = widget ? widget->parent : nullptr; w; w = w->parent)
        if (w == this)
            return true;
    return false;
}

// Bounds, layout, visibility and sliding.

void MWTComponent::setBounds(int x, int y, int w, int h)
{
    bounds.set(x, y, w, h);
    // With the targets on the present place, animate treats a slide in progress as arrived. They
    // are read back from bounds, since places are held in 16 bits.
    targetX = bounds.x;
    targetY = bounds.y;
    layout(w, h);
}

// Moves home along with the bounds. Otherwise the parent's next layout, which starts from home,
// would undo the move for children anchored by it.
void MWTComponent::placeAt(int x, int y)
{
    home.x = (int16_t)x;
    home.y = (int16_t)y;
    setBounds(x, y, home.width, home.height);
}

// Places the visible children by their anchors; setBounds then lays out each one's own children. A
// W of -1 means the present size, ignores H and leaves sliding children alone, so that a relayout
// does not break off their movement.
void MWTComponent::layout(int W, int H)
{
    const bool keepSliding = W == -1;
    if (keepSliding) {
        W = bounds.width;
        H = bounds.height;
    }
    for (int i = children.size() - 1; i >= 0; --i) {
        MWTComponent* c = static_cast<MWTComponent*>(children.elementAt(i));
        if (!c->isVisible() || (keepSliding && c->isSliding()))
            continue;
        // A size given here may lie beyond the 16 bits of a place (sums with skin margins held at the int range):
        // the anchors are worked in 64 bits and the places wrap as every place does.
        int64_t x = c->home.x, y = c->home.y, w = c->home.width, h = c->home.height;
        // With W 200, home.x 10 and home.width 50: anchor 1 centres with an offset, x = (10 - 50 +
        // 200) / 2 = 80; anchor 2 measures from the right edge, x = 190; anchor 3 takes home.width
        // as the right margin, w = 140. Anchors 4 and 5 keep the present x, and 5 the present
        // width too.
        switch (c->getHAnchor()) {
        case 1: x = (x - w + W) / 2; break;
        case 2: x = W - x; break;
        case 3: w = W - w - x; break;
        case 4: x = c->bounds.x; break;
        case 5: x = c->bounds.x; w = c->bounds.width; break;
        default: break;
        }
        // The same rules vertically. Anchor 6 in addition sets y to 32 below home and keeps the
        // present height.
        switch (c->getVAnchor()) {
        case 1: y = (y - h + H) / 2; break;
        case 2: y = H - y; break;
        case 3: h = H - h - y; break;
        case 4: y = c->bounds.y; break;
        case 5: y = c->bounds.y; h = c->bounds.height; break;
        case 6: y = c->home.y + 32; h = c->bounds.height; break;
        default: break;
        }
        c->setBounds((int16_t)x, (int16_t)y, (int16_t)w, (int16_t)h);
    }
}

bool MWTComponent::isFocusOwnerInside() const
{
    MWTComponent* owner = skinRP ? skinRP->focusOwner : nullptr;
    return owner && (owner == this || isAncestorOf(owner));
}

bool MWTComponent::ancestorsVisible() const
{
    for (const MWTComponent* c = parent; c; c = c->parent)
        if (!c->isVisible())
            return false;
    return true;
}

void MWTComponent::setVisible(bool visible)
{
    // Without this a repeated call would restart the slide.
    if (isVisible() == visible)
        return;
    flags = visible ? (flags | VISIBLE) : (flags & ~VISIBLE);
    flags &= ~SLIDING;
    targetX = bounds.x;
    targetY = bounds.y;
    // Toolkit controls lie directly on the panel, so they must not be shown while an ancestor of
    // their widget is hidden.
    if (visible && ancestorsVisible())
        syncNativeVisibility(this, true);
    // Must come before the slide is set up: the sliding flag is clear at this point, so the layout
    // puts a shown widget, and with it the target, at its final place.
    if (parent)
        parent->layout(-1, -1);
    // Showing starts the widget at the edge and lets it slide to its target; hiding makes the edge
    // the target. In a parent 300 wide, a widget of width 100 placed at 200 starts at 300, or at
    // -100 when getSlideX() is 1.
    if (getSlideX()) {
        flags |= SLIDING;
        int edge = getSlideX() == 1 ? -bounds.width : (parent ? parent->bounds.width : 0);
        if (visible)
            bounds.x = (int16_t)edge;
        else
            targetX = (int16_t)edge;
    }
    if (getSlideY()) {
        flags |= SLIDING;
        int edge = getSlideY() == 1 ? -bounds.height : (parent ? parent->bounds.height : 0);
        if (visible)
            bounds.y = (int16_t)edge;
        else
            targetY = (int16_t)edge;
    }
    if (visible)
        return;
    // The focus must not stay in a hidden subtree. skinRP is not null in the else branch, since an
    // owner was found through it.
    if (isFocusOwnerInside()) {
        if (parent)
            parent->requestFocus();
        else
            skinRP->focusOwner = nullptr;
    }
    syncNativeVisibility(this, false);
}

// One animation tick, passed down from the panel; a caller other than the widget's own panel is
// ignored. While a widget slides itself, its children's slides wait.
void MWTComponent::animate(SkinRP* caller)
{
    if (!caller || caller != skinRP)
        return;
    if (!isSliding()) {
        for (int i = children.size() - 1; i >= 0; --i) {
            // A child ending its slide reports the pointer's move, whose handlers may remove children.
            if (i >= children.size())
                continue;
            static_cast<MWTComponent*>(children.elementAt(i))->animate(caller);
        }
        return;
    }
    if (bounds.x == targetX && bounds.y == targetY) {
        flags &= ~SLIDING;
        // The slide has ended, so something else may now lie under a resting pointer. A made-up
        // mouse move at the last known position lets the hover state catch up.
        Event moved(static_cast<Component*>(skinRP), System::currentTimeMillis(), Event::MOUSE_MOVE, skinRP->lastX,
                    skinRP->lastY);
        skinRP->handleEvent(moved);
        return;
    }
    // Grown to cover the old and the new place, so that one repaint both erases and draws.
    Rectangle old(bounds.x, bounds.y, bounds.width, bounds.height);
    bounds.x = (int16_t)(bounds.x + stepTowards(targetX - bounds.x));
    bounds.y = (int16_t)(bounds.y + stepTowards(targetY - bounds.y));
    old.add(Rectangle(bounds.x, bounds.y, bounds.width, bounds.height));
    if (parent)
        parent->repaint(old);
    else
        repaint(old.x - bounds.x, old.y - bounds.y, old.width, old.height);
}

void MWTComponent::dropPress() { captureState = 0; }

void MWTComponent::setDisabled(bool disabled)
{
    flags = disabled ? (flags | DISABLED) : (flags & ~DISABLED);
}

// Repaints.

void MWTComponent::repaint(int64_t time, int x, int y, int w, int h)
{
    // Coordinates are turned into the parent's at each level. The area 0,0 of a widget at 10,5
    // inside a box at 100,50 reaches the box as 10,5 and the box's parent as 110,55.
    if (parent) {
        parent->repaint(time, x + bounds.x, y + bounds.y, w, h);
        return;
    }
    // A tree that is not the panel's current root asks for no painting.
    if (skinRP && skinRP->root == this)
        skinRP->Component::repaint(time, x + bounds.x, y + bounds.y, w, h);
}

void MWTComponent::repaint(int x, int y, int w, int h)
{
    if (parent) {
        parent->repaint(x + bounds.x, y + bounds.y, w, h);
        return;
    }
    if (skinRP && skinRP->root == this)
        skinRP->Component::repaint(x + bounds.x, y + bounds.y, w, h);
}

void MWTComponent::repaint(const Rectangle& r) { repaint(r.x, r.y, r.width, r.height); }

void MWTComponent::repaint(int64_t time) { repaint(time, 0, 0, bounds.width, bounds.height); }

void MWTComponent::repaint() { repaint(0, 0, bounds.width, bounds.height); }

// Focus.

bool MWTComponent::requestFocus()
{
    // False also means that the widget already has the focus, so the result does not tell whether
    // it is the owner.
    if (!isFocusable() || !skinRP || skinRP->focusOwner == this)
        return false;
    skinRP->Component::requestFocus();
    MWTComponent* old = skinRP->focusOwner;
    if (old) {
        // LOST_FOCUS goes out while focusOwner still names the old widget, with the new one as its
        // argument. GOT_FOCUS follows after the switch, with the old owner, or null, as its
        // argument.
        old->handleSkinEvent(Event::LOST_FOCUS, old, 0, 0, false, this, nullptr);
        old->repaint();
    }
    skinRP->focusOwner = this;
    handleSkinEvent(Event::GOT_FOCUS, this, 0, 0, false, old, nullptr);
    repaint();
    return true;
}

// Events.

int MWTComponent::forward(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // The listener hears of events whose source is this widget. With another source, or without a
    // listener, the result is 0, meaning not handled.
    if (source == this && listener)
        return listener->handleSkinEvent(id, this, x, y, flag, arg, event);
    return 0;
}

// Moves the focus among the direct children. It returns -1 when the owner is not one of them, so
// that the key goes on to the listener, and otherwise 1, even if no child could take the focus.
int MWTComponent::moveFocus(Event* event)
{
    MWTComponent* owner = skinRP ? skinRP->focusOwner : nullptr;
    int n = children.size();
    // Without an owner a forward search starts after the last child and so tries index 0 first.
    int start = n - 1;
    if (owner) {
        start = children.lastIndexOf(owner);
        if (start < 0)
            return -1;
    }
    if (n < 2)
        return 1;
    const bool backwards = (event->modifiers & Event::SHIFT_MASK) || event->key == KEY_UP;
    for (int i = 1; i < n; ++i) {
        int at = backwards ? start - i : start + i;
        // Wraps round at both ends. The remainder of a negative number is negative in C++, hence
        // the added n: with four children, going back from index 0 gives -1, then 3.
        at = ((at % n) + n) % n;
        MWTComponent* c = static_cast<MWTComponent*>(children.elementAt(at));
        if (c->isFocusable() && !c->isDisabled() && c->isVisible()) {
            c->requestFocus();
            break;
        }
    }
    return 1;
}

int MWTComponent::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (!skin)
        return 0;
    // Here the PRESSED flag marks the hover highlight. Testing it first avoids a repaint when the
    // same report comes twice.
    if (highlightsOnHover() && (id == Event::MOUSE_ENTER || id == Event::MOUSE_EXIT)) {
        if (id == Event::MOUSE_ENTER && !(flags & PRESSED)) {
            flags |= PRESSED;
            repaint();
        } else if (id == Event::MOUSE_EXIT && (flags & PRESSED)) {
            flags &= ~PRESSED;
            repaint();
        }
        return forward(id, source, x, y, flag, arg, event);
    }
    // The answer is collected in event->arg: the first text creates the String and later ones are
    // appended. A disabled widget named "Ok" tries "TT_Ok_DIS" first and falls back to "TTOk".
    if (id == 555 && name && event) {
        const String* text = nullptr;
        if (isDisabled())
            text = getSkinString(String(u"TT_") + *name + u"_DIS");
        if (!text)
            text = getSkinString(String(u"TT") + *name);
        if (text) {
            if (String* already = dynamic_cast<String*>(event->arg))
                already->append(*text);
            else
                event->arg = new String(*text);
            return 1;
        }
    }
    // Tab moves the focus in any widget with a skin, the arrow keys only with cursor focus.
    if (id == Event::KEY_PRESSED && event &&
        (event->key == KEY_TAB || (hasCursorFocus() && (event->key == KEY_UP || event->key == KEY_DOWN)))) {
        int moved = moveFocus(event);
        if (moved >= 0)
            return moved;
    }
    return forward(id, source, x, y, flag, arg, event);
}

// Keeps the chain of hover children from the root to the widget under the pointer. Passing the
// widget itself means that the pointer is on it and not on a child, which is stored as null.
void MWTComponent::setHoverChild(MWTComponent* c)
{
    if (c == hoverChild)
        return;
    MWTComponent* old = hoverChild;
    if (old && old != this) {
        // The chain below the old child is cleared first, so exits are reported from the innermost
        // widget outwards. The source given is the other widget, not the receiver, so forward does
        // not pass these reports to the listener.
        old->setHoverChild(nullptr);
        old->handleSkinEvent(Event::MOUSE_EXIT, c, -1, -1, false, nullptr, nullptr);
    }
    // Links the ancestors too, so that they report entering before the child does.
    if (parent && parent->hoverChild != this)
        parent->setHoverChild(this);
    if (c == this) {
        hoverChild = nullptr;
        return;
    }
    if (c)
        c->handleSkinEvent(Event::MOUSE_ENTER, old, -1, -1, false, nullptr, nullptr);
    // Set last: while the exit and enter reports run, hoverChild still names the old child.
    hoverChild = c;
}

void MWTComponent::capturePointer()
{
    // Set directly: the pointer is led here, no enter or exit report goes out on the way.
    captureState = 1;
    // The links must reach up to the root, because dispatchMouseEvent starts there and follows
    // them to the widget with the capture.
    for (MWTComponent* c = this; c->parent; c = c->parent)
        c->parent->hoverChild = c;
}

void MWTComponent::handleHere(Event& event, bool inside)
{
    setHoverChild(this);
    if (event.id == Event::MOUSE_DOWN && skinRP && skinRP->focusOwner != this) {
        // A press gives the focus to the nearest widget, from here upwards, that can take it. If
        // there is none, the root is asked.
        MWTComponent* f = this;
        while (f && !f->isFocusable())
            f = f->parent;
        if (!f)
            f = getRoot();
        if (!f->requestFocus()) {
            // Nobody new took the focus, yet the present owner is told of the press: LOST_FOCUS
            // with the pressed widget as argument, then GOT_FOCUS, while focusOwner stays as it
            // is.
            if (MWTComponent* owner = skinRP->focusOwner) {
                owner->handleSkinEvent(Event::LOST_FOCUS, owner, 0, 0, false, this, nullptr);
                owner->handleSkinEvent(Event::GOT_FOCUS, owner, 0, 0, false, owner, nullptr);
            }
        }
    }
    handleSkinEvent(event.id, this, event.x, event.y, inside, nullptr, &event);
}

// Takes the event in this widget's coordinates and tells whether it was consumed. A captured
// pointer goes first, then the children above, the widget itself and the children below; an
// enabled root takes whatever is left.
bool MWTComponent::dispatchMouseEvent(Event& event, bool inside)
{
    if (isDisabled())
        return false;
    // A widget holding the pointer somewhere down the hover chain gets the event wherever it
    // happened. Each level hands it to its own hover child, so the coordinates are converted one
    // step at a time.
    for (MWTComponent* c = hoverChild; c && !c->isDisabled() && c->isVisible(); c = c->hoverChild) {
        if (c->captureState == 0)
            continue;
        MWTComponent* h = hoverChild;
        event.translate(-h->bounds.x, -h->bounds.y);
        h->dispatchMouseEvent(event, h->contains(event.x, event.y));
        event.translate(h->bounds.x, h->bounds.y);
        return true;
    }
    // Only the layers some child lies in are walked.
    const uint32_t present = childLayers();
    // Layer 0 stands for the widget itself. Children in positive layers are asked before it, those
    // in negative layers only when the point is outside it and it holds no capture.
    static const int layers[] = {3, 2, 1, 0, -1, -2, -3};
    for (int layer : layers) {
        if (layer != 0 && !(present & (1u << (layer + 8))))
            continue;
        if (layer == 0) {
            if (inside || captureState != 0) {
                handleHere(event, inside);
                return true;
            }
            continue;
        }
        // In this state the widget keeps the pointer from its children in the layers; a
        // captureState of 1 still lets them be asked.
        if (captureState == 2)
            continue;
        for (int i = children.size() - 1; i >= 0; --i) {
            // Handlers may remove children.
            if (i >= children.size())
                continue;
            MWTComponent* c = static_cast<MWTComponent*>(children.elementAt(i));
            // Kept in locals because a handler may move the child, and the event must be shifted
            // back by exactly the amount it was shifted before.
            const int dx = c->bounds.x, dy = c->bounds.y;
            const int cx = event.x - dx, cy = event.y - dy;
            // The bounds first: most children miss, and their flags then stay out of the cache.
            if (cx < 0 || cx >= c->bounds.width || cy < 0 || cy >= c->bounds.height || !c->isVisible() ||
                c->getLayer() != layer)
                continue;
            event.translate(-dx, -dy);
            bool taken = false;
            bool in = c->contains(cx, cy);
            if (in)
                setHoverChild(c);
            // A child that contains the point takes the event even when it is disabled and its
            // dispatch returns false, so nothing beneath it reacts. A sliding child gets no event
            // and the search goes on below it.
            if (!c->isSliding())
                taken = c->dispatchMouseEvent(event, in) || in;
            event.translate(dx, dy);
            if (taken)
                return true;
        }
    }
    // The parent goes on with its other children after a false; only the root has no one left to
    // ask.
    if (parent)
        return false;
    setHoverChild(this);
    handleSkinEvent(event.id, this, event.x, event.y, false, nullptr, &event);
    return true;
}

// Posting.

int MWTComponent::postEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // Returns what pushEvent returns, or -1 without a panel. A negative result means that nothing
    // was queued and the record is already freed. The source, arg and event pointers must stay
    // valid until delivery.
    if (!skinRP)
        return -1;
    SkinRP::PostedEvent* p = new SkinRP::PostedEvent{this, id, source, x, y, flag, arg, event, skinRP};
    int pushed = skinRP->pushEvent(p);
    if (pushed < 0)
        delete p;
    return pushed;
}

int MWTComponent::postUIEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (!skinRP || !toolkit)
        return 0;
    SkinRP::PostedEvent* p = new SkinRP::PostedEvent{this, id, source, x, y, flag, arg, event, skinRP};
    // Registered before the call-back is handed over, so that runPostedUIEvent finds the record
    // whenever it runs. If the toolkit refuses, the record is withdrawn and freed here and the
    // result is 0.
    skinRP->keepPosted(p);
    int posted = toolkit->invokeLater(skinRP, runPostedUIEvent, reinterpret_cast<MWORD>(p));
    if (!posted) {
        skinRP->claimPosted(p);
        delete p;
    }
    return posted;
}

// Embedded toolkit components.

void MWTComponent::syncNativeVisibility(MWTComponent* w, bool show)
{
    if (!skinRP)
        return;
    // Passed down as show, so one hidden or sliding widget hides the controls of everything below
    // it.
    const bool on = show && w->isVisible() && !w->isSliding();
    // The recursion below takes the lock again, so it must be one that the same thread can hold
    // several times.
    skinRP->lock();
    HashtableEnumeration keys;
    // The table leads from control to widget, so finding the controls of one widget means going
    // through the whole table.
    skinRP->nativeOwners.keys(keys);
    bool shown = false;
    while (keys.hasMoreElements()) {
        Component* c = static_cast<Component*>(keys.nextElement());
        if (skinRP->nativeOwners.get(c) != w)
            continue;
        if (on) {
            c->show();
            shown = true;
        } else {
            c->hide();
            c->setLocation(-500, -500);
        }
    }
    // A control hidden here was parked off the panel: shown again, it goes back to its widget's place, also when no
    // layout follows (a pop-up closing over it).
    if (shown)
        w->setBounds(w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height);
    for (int i = w->children.size() - 1; i >= 0; --i)
        syncNativeVisibility(static_cast<MWTComponent*>(w->children.elementAt(i)), on);
    skinRP->unlock();
}

// Puts a toolkit control on the panel for this widget, or takes it off again. Font and colours are
// handed over at this moment, so the skin should be set up before.
void MWTComponent::attachNative(Component* component, bool on)
{
    if (!skinRP)
        return;
    skinRP->lock();
    if (on) {
        skinRP->add(component);
        if (!isVisible())
            component->hide();
        // This entry is how syncNativeVisibility and the destructor find the widget's controls.
        skinRP->nativeOwners.put(component, this, false, false);
        if (font)
            component->setFont(*font);
        if (background)
            component->setBackground(*background);
        if (foreground)
            component->setForeground(*foreground);
    } else {
        skinRP->remove(component);
        skinRP->nativeOwners.remove(component, false, false);
    }
    skinRP->unlock();
}

void MWTComponent::forgetNativeComponents()
{
    skinRP->lock();
    // Collected first and removed afterwards, so that the table does not change while it is being
    // enumerated. The caller must make sure that skinRP is set.
    Vector owned(4);
    HashtableEnumeration keys;
    skinRP->nativeOwners.keys(keys);
    while (keys.hasMoreElements()) {
        Object* c = keys.nextElement();
        if (skinRP->nativeOwners.get(c) == this)
            owned.addElement(c);
    }
    for (int i = 0; i < owned.size(); ++i)
        skinRP->nativeOwners.remove(owned.elementAt(i), false, false);
    skinRP->unlock();
}

// Converts a place within this widget into panel coordinates, where the control lives, by adding
// the offsets of the widget and its ancestors below the root. For a widget at 10,5 in a box at
// 100,50 on the root, 0,0 becomes 110,55.
void MWTComponent::placeNative(Component* component, int x, int y, int w, int h)
{
    for (MWTComponent* c = this; c && c->parent; c = c->parent) {
        x += c->bounds.x;
        y += c->bounds.y;
    }
    component->setBounds(x, y, w, h);
}
