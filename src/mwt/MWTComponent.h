// The base of every skin-driven widget: a lightweight widget without a window of its own, living in the tree of
// one root skin panel, with bounds relative to its parent, a skin, children created from the skin or added by code,
// anchored layout, surfaces painted from the skin's image strip, layered pointer dispatch with capture and hover,
// keyboard focus, sliding, tooltips and events posted to the panel's thread or the UI thread.
#pragma once

#include <cstdint>

#include "mawt/ShortRect.h"
#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Vector.h"

class Color;
class Component;
class Event;
class Font;
class Graphics;
class Rectangle;
class Skin;
class SkinRP;
class StringTokenizer;

class MWTComponent : public Object {
public:
    // Flag bits.
    enum {
        VISIBLE = 0x1,
        PRESSED = 0x2,
        SELECTED = 0x4,
        DISABLED = 0x8,
        FOCUSABLE = 0x10,
        CURSOR_FOCUS = 0x20,
        CLIP_CHILDREN = 0x40,
        SLIDING = 0x80,
        OWNS_SKIN = 0x200,
        SKIN_INITIALISED = 0x400,
        HIGHLIGHT_ON_HOVER = 0x800,
    };
    // The text getSkinInt answers for a missing or empty key.
    static constexpr int NO_INT = (int)0x80000000;

    // Marks a dispatch of events to the widgets on this thread (the root panel's events, its thread's and the UI
    // thread's posted events, its trigger steps). A widget deleted through deleteChild or dispose while one runs -
    // a listener deleting the widget that reports to it - leaves the tree at once and is deleted when the outermost
    // dispatch ends, so that nothing on the way back touches a deleted widget.
    class DispatchScope {
    public:
        DispatchScope();
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;
    };

    // Invisible, without skin, parent or children.
    MWTComponent();
    ~MWTComponent() override;
    bool instanceof(int classId) const override;

    // Sets up the skin (own or shared with parent; null name: the widget's own override decides) and the colours,
    // font, flags and preloaded children it names.
    virtual void initSkin(MWTComponent* parent, const String* skinName);
    virtual void repaint(int64_t time, int x, int y, int w, int h);
    virtual void repaint(int x, int y, int w, int h);
    virtual void repaint(const Rectangle& r);
    virtual void repaint(int64_t time);
    virtual void repaint();
    // Paints this widget and its children by layer, when visible, sliding or forced.
    virtual void update(Graphics& g, bool force);
    // Draws the surface of the current state; widgets draw their content after it.
    virtual void paint(Graphics& g);
    virtual void setVisible(bool visible);
    virtual void setBounds(int x, int y, int w, int h);
    // Places the widget at (x, y) of its parent and makes that its home, so that the parent's layout keeps it there.
    void placeAt(int x, int y);
    // Places the visible children by their anchors; (-1, -1): own size, sliding children left where they are.
    virtual void layout(int w, int h);
    // Tiles the source part of the skin image over the area.
    virtual void drawSurface(const Rectangle& src, Graphics& g, int x, int y, int w, int h);
    // Draws the source part at (x, y) and records it for hit tests.
    virtual void addSurfaceRect(const Rectangle& src, Graphics& g, const Rectangle* clip, int x, int y);
    // Depth-first, children from the last; null for an empty name.
    virtual MWTComponent* findChild(const String& name);
    // A child created from the skin, made a child and laid out; created first when asked.
    virtual MWTComponent* findCreatedChild(const String& name, bool create);
    // findCreatedChild with creation for a part the skin may leave out: null, and nothing logged, when the skin does
    // not declare it.
    MWTComponent* findOptionalChild(const String& name);
    // Whether the skin declares a child of that name.
    bool declaresChild(const String& name) const;
    // Creates the declared child (not yet a child, not laid out); null when undeclared or no factory makes it.
    virtual MWTComponent* createChildNoInit(const String& name);
    // Through dispose: inside a dispatch the child goes at its end.
    virtual void deleteChild(MWTComponent* child);
    // Deletes this widget, out of its parent first; inside a dispatch on this thread the deletion waits for the end
    // of the outermost one. For widgets that no widget created (those it created go through deleteChild).
    void dispose();
    // Negative index: at the end.
    virtual void addChild(MWTComponent* child, int index);
    // The child leaves the tree, and a press held in it ends (see dropPress): it never hears the release.
    virtual void removeChild(MWTComponent* child);
    virtual bool isAncestorOf(const MWTComponent* widget) const;
    // Non-zero when handled.
    virtual int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event);
    // Hit where the last paint drew opaque skin pixels; anywhere inside when it drew nothing.
    virtual bool contains(int x, int y);
    virtual void setSkinString(const String& key, const String& value);
    virtual bool requestFocus();
    // event in this widget's coordinates; inside: the caller found the point inside.
    virtual bool dispatchMouseEvent(Event& event, bool inside);
    virtual void setHoverChild(MWTComponent* child);
    // Takes the pointer: this widget captures it and each ancestor's hover child leads down to it.
    void capturePointer();
    // One sliding step; only for calls from the widget's own root panel.
    virtual void animate(SkinRP* caller);
    // Ends a press that will not hear its release (the widget left the tree, or cannot be reached), unreported: the
    // widget no longer holds the pointer.
    virtual void dropPress();
    virtual void setDisabled(bool disabled);
    // The argument source: a tokenizer over text, split at "~" when text holds one, else at delimiters.
    virtual void setArgs(const String* text, const MCHAR* delimiters);

    // Hands the event to the root panel's "SkinRP" thread; answers the push result.
    int postEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event);
    // Hands the event to the UI thread. Events still waiting when this widget is deleted are dropped; one already
    // being handled on the "SkinRP" thread is not waited for.
    int postUIEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event);

    // Skin accessors; keys already prefixed.
    String* getSkinString(const String& key);
    int getSkinInt(const String& key);
    Rectangle* getSkinRect(const String& key);
    Rectangle* getSkinRectCopy(const String& key);
    Font* getSkinFont(const String& key);
    Color* getSkinColor(const String& key);
    // The next argument, trimmed, with "\u" escapes decoded; null when there is no argument source.
    const String* nextArg();
    // Appends text[begin, end) to out, each "\u" with four hexadecimal digits made the character they name.
    static void appendUnescaped(String& out, const String& text, int begin, int end);

    // Shows or hides the toolkit components that w and its descendants own.
    void syncNativeVisibility(MWTComponent* w, bool show);
    void validate() {}
    void attachNative(Component* component, bool on);
    void placeNative(Component* component, int x, int y, int w, int h);

    int getHAnchor() const { return layoutBits & 7; }
    void setHAnchor(int v) { layoutBits = (layoutBits & ~7u) | (v & 7); }
    int getVAnchor() const { return (layoutBits >> 3) & 7; }
    void setVAnchor(int v) { layoutBits = (layoutBits & ~(7u << 3)) | ((v & 7) << 3); }
    int getLayer() const { return (int)((layoutBits >> 6) & 15) - 8; }
    // Layers run from -8 to 7 (four bits); a skin's value outside is held at the nearer end.
    void setLayer(int v)
    {
        v = v < -8 ? -8 : v > 7 ? 7 : v;
        layoutBits = (layoutBits & ~(15u << 6)) | ((unsigned)(v + 8) << 6);
        if (parent)
            parent->childLayerMask |= 1u << ((layoutBits >> 6) & 15);
    }
    int getSlideX() const { return (layoutBits >> 11) & 3; }
    void setSlideX(int v) { layoutBits = (layoutBits & ~(3u << 11)) | ((v & 3) << 11); }
    int getSlideY() const { return (layoutBits >> 13) & 3; }
    void setSlideY(int v) { layoutBits = (layoutBits & ~(3u << 13)) | ((v & 3) << 13); }
    int getSpareBits() const { return (layoutBits >> 15) & 63; }
    void setSpareBits(int v) { layoutBits = (layoutBits & ~(63u << 15)) | ((v & 63) << 15); }
    bool isVisible() const { return (flags & VISIBLE) != 0; }
    // The widget and every widget above it are visible and enabled: the dispatch can hand it pointer events.
    bool reachable() const;
    bool isPressed() const { return (flags & PRESSED) != 0; }
    bool isDisabled() const { return (flags & DISABLED) != 0; }
    bool isFocusable() const { return (flags & FOCUSABLE) != 0; }
    bool hasCursorFocus() const { return (flags & CURSOR_FOCUS) != 0; }
    bool clipsChildren() const { return (flags & CLIP_CHILDREN) != 0; }
    bool isSliding() const { return (flags & SLIDING) != 0; }
    bool highlightsOnHover() const { return (flags & HIGHLIGHT_ON_HOVER) != 0; }
    const String* getName() const { return name; }
    void setName(const String& text);
    // The widget at the top of this widget's tree.
    MWTComponent* getRoot();

    Skin* skin = nullptr;
    ShortRect bounds;
    String keyPrefix;
    String* name = nullptr;
    ShortRect home;
    uint32_t layoutBits = 0;
    SkinRP* skinRP = nullptr;
    MWTComponent* parent = nullptr;
    // Owned: deleted with this widget.
    Vector createdChildren;
    // Paint order, first painted first; not owned.
    Vector children;
    MWTComponent* hoverChild = nullptr;
    int captureState = 0;
    MWTComponent* listener = nullptr;
    uint32_t flags = 0;
    bool surfacesStale = true;
    Font* font = nullptr;
    const Color* background = nullptr;
    const Color* foreground = nullptr;
    const Color* foregroundHighlight = nullptr;
    const Color* foregroundPressed = nullptr;
    const Color* disabledColour = nullptr;
    int16_t targetX = 0;
    int16_t targetY = 0;
    uint32_t surfaceMask = 0;
    // The existing surface rectangles of states 0 to 6 in mask order (S, IS, TILE); not owned.
    Rectangle** surfaceTable = nullptr;
    StringTokenizer* argumentSource = nullptr;
    String decodedArgument;
    // What the last paint drew: per part its source and clip (width -1: none), and where (x, y and 1 for a part
    // tiled over its clip from there on, else 0).
    int drawnCount = 0;
    ShortRect* drawnRects = nullptr;
    int16_t* drawnPositions = nullptr;
    int drawnCapacity = 0;
    String keyBuffer;

    MWTComponent(const MWTComponent&) = delete;
    MWTComponent& operator=(const MWTComponent&) = delete;

protected:
    // The child leaves the tree with its press held: for a child put back before the release can come.
    void detachChild(MWTComponent* child);
    // Ends the press held in widget or down its hover children (see dropPress), as for a widget out of the tree.
    static void dropPressesDown(MWTComponent* widget);

private:
    void initOwnSkin(const String& skinName);
    // The root panel's map of embedded toolkit components drops those this widget owns, so that the components
    // that stay hand nothing to it.
    void forgetNativeComponents();
    void inheritAndDefault();
    void createListed(const String& key, bool show);
    void rebuildSurfaces();
    // Keeps a drawn part (or a part tiled over its clip) for the hit test.
    void record(const Rectangle& src, const Rectangle* clip, int x, int y, bool tiled);
    // The S, IS and TILE rectangles of state s (null when absent).
    void surfacesOf(int s, Rectangle*& S, Rectangle*& IS, Rectangle*& TILE) const;
    int chooseState() const;
    void handleHere(Event& event, bool inside);
    int moveFocus(Event* event);
    int forward(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event);
    bool isFocusOwnerInside() const;
    // Every widget above this one is visible: its embedded toolkit components may show.
    bool ancestorsVisible() const;
    // Bit layer + 8 for each layer that a child lies in (or lay in before it moved to another layer); kept by
    // addChild, removeChild and setLayer so that painting and dispatch skip empty layers without a pass.
    uint32_t childLayers() const { return childLayerMask; }
    uint32_t childLayerMask = 0;
};
