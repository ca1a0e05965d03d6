// The skin-drawn single-line text editor.
#include "mwt/TextField.h"

#include "mawt/Event.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Character.h"
#include "mbase/System.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"

namespace {

// Toolkit key codes and the combinations of the clipboard keys (key | modifiers << 16).
enum {
    KEY_BACKSPACE = 8,
    KEY_ENTER = 13,
    KEY_DELETE = 127,
    KEY_LEFT_SHIFT = 160,
    KEY_RIGHT_MENU = 165,
    KEY_HOME = 1000,
    KEY_END = 1001,
    KEY_LEFT = 1006,
    KEY_RIGHT = 1007,
    KEY_INSERT = 1025,
    SHIFT = 1,
    CTRL = 2,
    ALT = 8,
};

// A key press that arrives again as a typed character: the character message edits, the press only is taken. The
// left and right shift, control and menu keys type nothing: they go on to the field's owner (a keypad's soft keys
// are the menu keys).
bool typesCharacter(const Event& event)
{
    // Codes 160 to 165 lie inside the character range tested next, so they have to be excluded by
    // hand.
    const bool sideKey = event.key >= KEY_LEFT_SHIFT && event.key <= KEY_RIGHT_MENU;
    // Backspace (8) and Enter (13) fall below the range and the navigation keys start at 1000,
    // above it. Shift stays allowed because it still types: key 65 with Shift counts as a
    // character, with Ctrl it does not.
    return event.key >= 32 && event.key < 1000 && event.key != KEY_DELETE && !sideKey &&
           !(event.modifiers & (CTRL | ALT));
}

// Comparing combined codes demands exactly these modifiers: Ctrl+X matches the cut key,
// Ctrl+Shift+X (modifiers 3) does not. Key codes must stay below 65536 or they would run into the
// modifier bits.
constexpr int combo(int key, int modifiers) { return key | (modifiers << 16); }

// The index one character after i (which is before the end): a surrogate pair is one character and never split.
int nextIndex(const String& text, int i)
{
    // In a text of one letter, a surrogate pair and another letter, index 1 leads to 3. An
    // unpaired surrogate counts as one character.
    return i + 1 < text.length() && Character::isHighSurrogate(text[i]) && Character::isLowSurrogate(text[i + 1]) ? i + 2 : i + 1;
}

// The index one character before i (which is after the start).
int previousIndex(const String& text, int i)
{
    // The test for i >= 2 comes first so that text[i - 2] is never read before the start.
    return i >= 2 && Character::isLowSurrogate(text[i - 1]) && Character::isHighSurrogate(text[i - 2]) ? i - 2 : i - 1;
}

} // namespace

TextField::~TextField()
{
    // The metrics were borrowed from skinRP in updateCaret and go back to it, so skinRP must still
    // exist here.
    if (metrics && skinRP)
        skinRP->releaseFontMetrics(metrics);
    if (ownsInsets)
        delete insets;
}

void TextField::initSkin(MWTComponent* parent, const String* skinName)
{
    MWTComponent::initSkin(parent, skinName);
    insets = getSkinRect(keyPrefix + u"TF_INS");
    // Insets found in the skin are left alone by the destructor; only this substitute is owned and
    // deleted.
    if (!insets) {
        insets = new Rectangle;
        ownsInsets = true;
    }
    const Color* c = getSkinColor(keyPrefix + u"SELBGCOL");
    selectionBackground = c ? *c : Color::blue().darker();
    c = getSkinColor(keyPrefix + u"SELFGCOL");
    selectionForeground = c ? *c : Color::white();
    // Only the presence of the entry counts; its text is not read.
    String* below = getSkinString(keyPrefix + u"TB");
    textBelow = below != nullptr;
    flags |= FOCUSABLE;
}

void TextField::setBounds(int x, int y, int w, int h)
{
    MWTComponent::setBounds(x, y, w, h);
    // Starting again from 0 lets updateCaret scroll only as far as the new width requires.
    scroll = 0;
    updateCaret();
}

void TextField::setText(const String& s)
{
    text = s;
    caret = anchor = text.length();
    updateCaret();
}

bool TextField::isFocusOwner() const { return skinRP && skinRP->focusOwner == this; }

// Derives everything that paint and the editing methods read (caret position, scroll, selection
// range and its pixels) from text, caret and anchor. It must run after each change to those three,
// or the next key would act on an old selection.
void TextField::updateCaret()
{
    // Fetched on the first call that has both a panel and a font, then kept until the destructor.
    if (!metrics && skinRP && font)
        metrics = skinRP->getFontMetrics(*font);
    if (!metrics || !insets)
        return;
    // The insets' x and y are the left and top margins, width and height the right and bottom
    // ones: bounds 120 wide with x 4 and width 6 leave 110.
    visibleWidth = bounds.width - insets->width - insets->x;
    visibleHeight = bounds.height - insets->height - insets->y;
    caretX = metrics->stringWidth(text.substring(0, caret));
    // scroll is added to text positions, so it is negative once the text has moved left. With 100
    // visible pixels and caretX 130 it becomes -31, which puts the caret at 99, the last visible
    // pixel.
    if (caretX + scroll > visibleWidth)
        scroll = visibleWidth - caretX - 1;
    // With scroll at -31 and caretX moved back to 20, the caret would be at -11; scroll becomes
    // -19 and the caret stands at 1.
    if (caretX + scroll < 0)
        scroll = 1 - caretX;
    selectionStart = anchor < caret ? anchor : caret;
    selectionLength = anchor < caret ? caret - anchor : anchor - caret;
    selectionX = metrics->stringWidth(text.substring(0, selectionStart));
    selectionWidth = metrics->stringWidth(text.substring(selectionStart, selectionStart + selectionLength));
    // Restarting the blink phase keeps the caret visible while the user types or moves it.
    caretVisible = true;
    lastBlink = System::currentTimeMillis();
    repaint();
}

// Turns an x within the field into the nearest gap between characters, walking the text from its
// scrolled start.
int TextField::indexAt(int x)
{
    if (!metrics || !insets)
        return 0;
    int inside = x - insets->x;
    if (inside > visibleWidth - 1)
        inside = visibleWidth - 1;
    int position = scroll;
    for (int i = 0; i < text.length();) {
        const int next = nextIndex(text, i);
        int w = next == i + 1 ? metrics->charWidth(text[i]) : metrics->stringWidth(text.substring(i, next));
        // The left half of a character gives the index before it, the right half the one after:
        // for a first character 10 wide at position 0, inside 4 returns 0 and inside 5 goes on to
        // index 1.
        if (position + w / 2 > inside)
            return i;
        position += w;
        i = next;
    }
    return text.length();
}

bool TextField::deleteSelection()
{
    if (selectionLength == 0)
        return false;
    text = text.substring(0, selectionStart) + text.substring(selectionStart + selectionLength);
    caret = anchor = selectionStart;
    // Cleared at once, since updateCaret has not run yet and a second call would otherwise cut the
    // text again.
    selectionLength = 0;
    return true;
}

void TextField::insert(const String& s)
{
    deleteSelection();
    text = text.substring(0, caret) + s + text.substring(caret);
    caret = anchor = caret + s.length();
}

// Changes text and caret for one key, then settles the anchor and refreshes the derived values in
// one place at the end. An unknown key returns before that, leaving the selection as it was.
bool TextField::editByKey(Event& event)
{
    AppContext* app = skinRP ? skinRP->appContext : nullptr;
    const int key = event.key;
    const int code = combo(key, event.modifiers);
    const String selected = text.substring(selectionStart, selectionStart + selectionLength);
    if (code == combo(KEY_DELETE, SHIFT) || code == combo('X', CTRL)) {
        if (app)
            app->clipboardText(&selected);
        deleteSelection();
    } else if (code == combo('V', CTRL) || code == combo(KEY_INSERT, SHIFT)) {
        String pasted = app ? app->clipboardText(nullptr) : String();
        if (pasted.length() > 0)
            insert(pasted);
    } else if (code == combo('A', CTRL)) {
        caret = text.length();
        anchor = 0;
    } else if (key == KEY_LEFT) {
        if (caret > 0)
            caret = previousIndex(text, caret);
    } else if (key == KEY_RIGHT) {
        if (caret < text.length())
            caret = nextIndex(text, caret);
    } else if (key == KEY_HOME) {
        caret = 0;
    } else if (key == KEY_END) {
        caret = text.length();
    } else if (key == KEY_BACKSPACE) {
        if (!deleteSelection() && caret > 0) {
            const int start = previousIndex(text, caret);
            text = text.substring(0, start) + text.substring(caret);
            // Also with Shift held: the text changed under the selection's other end, which may now lie past it.
            caret = anchor = start;
        }
    } else if (key == KEY_DELETE) {
        if (!deleteSelection() && caret < text.length())
            text = text.substring(0, caret) + text.substring(nextIndex(text, caret));
    } else {
        return false;
    }
    // Shift alone leaves the anchor in place, so moving the caret extends the selection:
    // Shift+Left from 5 gives caret 4, anchor 5 and one selected character. Other keys collapse
    // it, except Ctrl+A, which has just set the anchor to 0.
    if (event.modifiers != SHIFT && code != combo('A', CTRL))
        anchor = caret;
    updateCaret();
    return true;
}

int TextField::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (isDisabled())
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    switch (id) {
    case Event::KEY_PRESSED: {
        if (!event)
            break;
        const int code = combo(event->key, event->modifiers);
        // Copying leaves text, caret and anchor untouched, so the selection survives and the
        // parent is not told.
        if (code == combo('C', CTRL) || code == combo(KEY_INSERT, CTRL)) {
            if (skinRP) {
                const String selected = text.substring(selectionStart, selectionStart + selectionLength);
                skinRP->appContext->clipboardText(&selected);
            }
            return 1;
        }
        if (event->key == KEY_ENTER) {
            if (parent)
                parent->handleSkinEvent(Event::ACTION, this, 0, 0, false, &text, event);
            return 1;
        }
        if (!editByKey(*event))
            return typesCharacter(*event) ? 1 : MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
        // The parent hears of the key after the edit, so the text it receives is already the new
        // one; caret moves are reported too.
        if (parent)
            parent->handleSkinEvent(Event::KEY_PRESSED, this, 0, 0, false, &text, event);
        return 1;
    }
    case Event::KEY_TYPED: {
        // Characters come from the character message, never from key codes; control characters type nothing.
        const int ch = event ? event->nativeKey : 0;
        // The upper limit keeps the value within the single MCHAR it is cast to below.
        if (ch < 32 || ch == KEY_DELETE || ch > 0xFFFF)
            break;
        insert(String((MCHAR)ch));
        updateCaret();
        if (parent)
            parent->handleSkinEvent(Event::KEY_PRESSED, this, 0, 0, false, &text, event);
        return 1;
    }
    case Event::KEY_RELEASED:
        if (parent)
            parent->handleSkinEvent(Event::KEY_RELEASED, this, 0, 0, false, &text, event);
        return 1;
    case 501:
        // Marks the press as held, which animate checks in case the release never arrives.
        captureState = 1;
        caret = anchor = indexAt(x);
        updateCaret();
        return 1;
    // A drag moves only the caret; the anchor stays where the press put it, so the selection spans
    // the two. Beyond either margin each drag event steps one character, and updateCaret scrolls
    // it into view.
    case 506:
        if (x < insets->x) {
            if (caret > 0)
                caret = previousIndex(text, caret);
        } else if (x > bounds.width - insets->width) {
            if (caret < text.length())
                caret = nextIndex(text, caret);
        } else {
            caret = indexAt(x);
        }
        updateCaret();
        return 1;
    case 502:
        captureState = 0;
        return 1;
    case Event::GOT_FOCUS:
        // Gaining focus selects the whole text, so the next typed character replaces it.
        anchor = 0;
        caret = text.length();
        updateCaret();
        return 1;
    case Event::LOST_FOCUS:
        // The selection is collapsed because paint would draw it even without focus.
        caret = anchor = text.length();
        updateCaret();
        return 1;
    default:
        break;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void TextField::animate(SkinRP* caller)
{
    // A field hidden or disabled while pressed never hears the release: the press ends, so that once back it does
    // not take the next press meant for another widget.
    if (captureState != 0 && !reachable())
        dropPress();
    if (caller && caller == skinRP && isFocusOwner()) {
        int64_t now = System::currentTimeMillis();
        if (now - lastBlink > caller->caretBlinkInterval) {
            caretVisible = !caretVisible;
            lastBlink = now;
            repaint();
        }
    }
    MWTComponent::animate(caller);
}

void TextField::paint(Graphics& g)
{
    // With textBelow set, the base class paints last and covers the text; otherwise it paints
    // first, as the ground beneath it.
    if (!textBelow)
        MWTComponent::paint(g);
    if (!metrics || !insets) {
        if (textBelow)
            MWTComponent::paint(g);
        return;
    }
    Rectangle clip;
    // Saved because resetClip below also drops the clip the caller had set.
    g.getClipBounds(clip);
    g.translate(insets->x, insets->y);
    g.clipRect(0, 0, visibleWidth, visibleHeight);
    const int baseline = visibleHeight - metrics->getDescent();
    const bool selection = !isDisabled() && selectionWidth >= 1;
    if (selection) {
        g.setColor(selectionBackground);
        g.fillRect(selectionX + scroll, 0, selectionWidth, metrics->getHeight());
    }
    if (font)
        g.setFont(*font);
    g.setColor(isDisabled() ? *disabledColour : *foreground);
    g.drawString(text, scroll, baseline);
    // The whole text is drawn a second time from the same origin, clipped to the selection, so
    // recoloured characters stay exactly over the first ones.
    if (selection) {
        g.clipRect(selectionX + scroll, 0, selectionWidth, metrics->getHeight());
        g.setColor(selectionForeground);
        g.drawString(text, scroll, baseline);
    }
    // The translation is undone before the clip is restored, as that clip was read in the
    // untranslated coordinates.
    g.translate(-insets->x, -insets->y);
    g.resetClip();
    g.clipRect(clip);
    if (!isDisabled() && isFocusOwner()) {
        const int cx = insets->x + caretX + scroll;
        // In the off phase the line is drawn in the background colour.
        g.setColor(caretVisible ? *foreground : *background);
        g.drawLine(cx, insets->y, cx, insets->y + visibleHeight);
    }
    if (textBelow)
        MWTComponent::paint(g);
}
