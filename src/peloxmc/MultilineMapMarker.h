// The map's info bubble: after a tap on the map it shows the texts of the map objects at that point over the map,
// one line per text line with long lines wrapped. Lines whose text an action accepts (a phone number, a web
// address) become links that a tap runs; the skin can add fixed lines of its own.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "mwtmaplet/MapMarker.h"
#include "peloxmc/UserDefinedAction.h"

class FontMetrics;
class MapLayer;
class MarkerAction;
class MarkerLine;

constexpr int OID_MULTILINEMAPMARKER = 1219;

// Threads: the UI thread shows, hides, paints and hit-tests the bubble (the canvas shows its top objects there);
// a tap reaches it during the maplet's hit test, so the line's action runs from a posted event.
class MultilineMapMarker : public MapMarker, public Listener {
public:
    // Skin event: run the action of the line given as the argument.
    static constexpr int RUN_LINE = 907;
    // The longest line before it is wrapped, when the skin gives none.
    static constexpr int DEFAULT_LINE_LENGTH = 40;
    // The map objects' texts come from map data and the service: the bubble takes at most this many lines of them,
    // each cut at this many characters, and wrapping adds no line once the bubble holds the most.
    static constexpr int MAX_LINES = 30;
    static constexpr int MAX_LINE_CHARS = 200;
    // Where long lines may be broken.
    static constexpr const MCHAR* WRAP_DELIMITERS = u"|, -.;>)";
    // A release this close (pixels, across) to the bubble's tip that hits no link is left to the map.
    static constexpr int TIP_MARGIN = 10;
    // Key releases closer together than this (milliseconds) count once: a key that bounces moves the highlight once.
    static constexpr int KEY_REPEAT_GUARD = 200;

    MultilineMapMarker();
    // Takes the bubble off the canvas; deletes it, its lines, the action run last and the prototypes.
    ~MultilineMapMarker() override;
    bool instanceof(int classId) const override;
    // The marker's set-up, then "MARKER_LS" (the line length), "KEYBASEDMODE" (a plain box centred on the point
    // instead of a bubble) and "USERDEFINED_ACTIONS" ("name,label|name,label...").
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // 900 shows the bubble at the map point (x, y); 901 and 902 hide it; 907 runs a copy of the action of the line
    // given as the argument (nothing for a line the bubble no longer has), which the marker keeps until the next
    // run. Every event is consumed.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Shows the bubble with the texts of the map point (x, y) (map units), or with first alone when it is given (a
    // place the caller names); info picks the outline colour.
    bool show(int x, int y, bool info, const String& first = String());
    // Takes the bubble off the map and forgets its lines and position. An action run from it stays until it is done:
    // the question it asked outlives the bubble.
    void hide();
    // Ends the action run last (a question it still shows closes).
    void endAction();
    // Fills the bubble's lines from the objects at the map point (x, y): their tooltip texts appended to text (the
    // map's own text for the point when none has one), cut at line feeds and "<br/>", each line given the first
    // prototype action that accepts it; a later equal line replaces an earlier one. A home page found for a picked
    // object of another map and the skin's own actions add their lines.
    void setContent(int x, int y, String& text);
    void markerText(int x, int y, String& text) override { setContent(x, y, text); }
    // With link lines shown: presses of the arrows, Enter (13) and the action key (167) are taken; on their release
    // down and right highlight the next link line, up and left the one before, Enter and the action key run the
    // highlighted one. A release within the repeat guard of the last one that counted is taken and ignored; one whose
    // press the bubble did not take (a dialog's Enter, say, closing it) is left to others.
    bool handleKey(int id, int key) override;
    // Selects the next line with an action after the selected one (backwards: the one before), from the first (last)
    // line when none is selected; -1 when there is none. Repaints the canvas.
    void selectNext(bool backwards);
    // Breaks the lines without action that are longer than the line length; a line that would take the bubble past
    // MAX_LINES lines keeps its first piece. The first paint after show does it.
    void wrapLines();
    // Takes action over as a prototype that lines are given copies of.
    void addActionPrototype(MarkerAction* action);
    // The handler of the skin's own actions (not owned; none by default).
    void setUserActionHandler(UserDefinedAction::Handler* handler) { userActionHandler = handler; }

    MapLayer* getBubble() { return bubble; }
    bool getInfoMode() const { return infoMode; }
    // The bubble's map position (the tied object's when it is tied to one); false (and -1, -1) while hidden.
    bool getPosition(int& x, int& y) const;
    // The bubble's lines (MarkerLine), in order.
    const Vector& getLines() const { return lines; }
    int getSelected() const { return selected; }
    int getActionLineCount() const { return actionLineCount; }
    const String& getHomePage() const { return homePage; }
    // The id of the map object the bubble is tied to, or -1.
    int getAnchorId() const { return anchorId; }
    int getMaxLineLength() const { return maxLineLength; }
    bool isKeyBasedMode() const { return keyBasedMode; }
    // Whether the bubble was last drawn above its tip.
    bool isAbove() const { return above; }

    // Painter face: the bubble, when the view shows its point.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    // Object face: a release on a link line runs it; elsewhere on the bubble it closes the bubble, except near the
    // tip, where it is left to the map.
    int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton, int clickCount,
                          int modifiers) override;
    // Hit listener face: the objects found at the point setContent asks for.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    MultilineMapMarker(const MultilineMapMarker&) = delete;
    MultilineMapMarker& operator=(const MultilineMapMarker&) = delete;

private:
    // The lines of text: cut at line feeds and "<br/>", leading blanks skipped; the first MAX_LINES, each of at most
    // MAX_LINE_CHARS characters.
    void splitLines(const String& text);
    // Gives each line its action, drops earlier duplicates and counts the link lines.
    void assignActions();
    void deleteLines();
    MarkerLine* lineAt(int i) const;
    // The child "CROSSHAIR" of the map panel shown or hidden (key-based mode).
    void showCrosshair(bool on);
    // The bubble's outline points for hit tests, or none.
    void setOutline(const int* xs, const int* ys);
    // The lines from the first baseline down, each given its hit area.
    void paintLines(Graphics* g, FontMetrics* metrics, int textX, int firstBaseline, int lineHeight, int widest,
                    int scale);

    // Owned; null while hidden.
    MapLayer* bubble = nullptr;
    int anchorId = -1;
    UserDefinedAction::Handler* userActionHandler = nullptr;
    int maxLineLength = DEFAULT_LINE_LENGTH;
    bool keyBasedMode = false;
    bool wrapPending = false;
    int selected = -1;
    int actionLineCount = 0;
    std::vector<std::unique_ptr<MarkerAction>> prototypes;
    // The copy of the action run last.
    std::unique_ptr<MarkerAction> running;
    String homePage;
    // The text setContent is filling while the canvas reports hits; null otherwise.
    String* filling = nullptr;
    bool above = true;
    int mapX = -1;
    int mapY = -1;
    int screenAnchorX = -1;
    int screenAnchorY = -1;
    bool infoMode = false;
    // Since the last key release that counted.
    Stopwatch keyWatch;
    // The key whose press was taken last and not yet released; 0 when none.
    int pressedKey = 0;
    // (name, label) of the skin's actions.
    std::vector<std::pair<String, String>> userActions;
    // Of MarkerLine; owned.
    Vector lines;
};
