// The map widget that switches the map panel to the 3D view and steers it: a small compass plate that turns and
// tilts with the map; dragging around it turns the map, dragging up or down tilts it, a tap on the north letter
// turns north up and a double tap resets heading and tilt. Child sliders "ROTATE_X" and "ROTATE_Z" tilt and turn,
// buttons "ROT_RIGHT", "ROT_LEFT", "ROT_UP" and "ROT_DOWN" run timed turns, and the panel's toggle "SHOW" + name
// shows whether the control is on. Showing it makes the map three-dimensional; hiding it flies back to flat and
// north up.
#pragma once

#include "mawt/Color.h"
#include "mbase/String.h"
#include "mwtmaplet/M3DMatrix.h"
#include "mwtmaplet/MapletComponent.h"

class Font;
class M3DVector;
class MapCanvas;
class MapTransform;
class Rectangle;
class ViewAnimator;

class M3DControl : public MapletComponent {
public:
    // The switch to the 3D view, and back to flat.
    enum { TO_3D = 101, TO_FLAT = 102 };
    static constexpr int VERTEX_COUNT = 17;

    M3DControl();
    ~M3DControl() override;
    // The map context, then the skin's colours, fonts, sizes, children and the application's tilt parameters.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The plate over the background, turned and tilted as the map.
    void paint(Graphics& g) override;
    // Showing switches the map to 3D and selects the panel's toggle; hiding flies back to flat.
    void setVisible(bool visible) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hidden or disabled while pressed, the control never hears the release: its press ends (see dropPress). So for
    // a turn button or a slider hidden or disabled on its own.
    void animate(SkinRP* caller) override;
    // The press ends unreported, and the canvas a drag froze is unfrozen; so for a press held in a child: a turn
    // button's turn ends, and the canvas a slider's press froze is unfrozen.
    void dropPress() override;
    // A held child taken out never hears its release: what its press started ends, before the child's own press
    // does (after, its capture no longer tells that it was held).
    void removeChild(MWTComponent* child) override;
    // The tangent of angle (radians), as sine over cosine.
    static double tangent(double angle);
    // The cursor type for the root skin panel's frame, when the panel has one.
    void setCursor(int type);

    // Adds (tx, ty, tz) to every vertex.
    virtual void translateAll(M3DVector** vertices, int n, double tx, double ty, double tz);
    virtual void scaleAll(M3DVector** in, int n, double sx, double sy, double sz, M3DMatrix* work, M3DVector** out);
    virtual void rotateXAll(M3DVector** in, int n, double angle, M3DMatrix* work, M3DVector** out);
    virtual void rotateZAll(M3DVector** in, int n, double angle, M3DMatrix* work, M3DVector** out);
    virtual void projectAll(M3DVector** in, int n, M3DMatrix* work, M3DVector** out);
    // out[i] += work * in[i].
    virtual void transformAll(M3DVector** in, int n, M3DMatrix* work, M3DVector** out);

    MapCanvas* canvas = nullptr;
    int pressX = 0;
    int pressY = 0;
    double pressAngle = 0;
    double defaultTilt = 0.9;
    double maxTilt = 1.3;
    double startTilt = 0;
    double startHeading = 0;
    double tiltPerPixel = 0.05;
    bool shown = false;
    M3DVector** model = nullptr;
    M3DVector** rotatedX = nullptr;
    M3DVector** rotatedZ = nullptr;
    M3DVector** scaled = nullptr;
    M3DVector** projected = nullptr;
    int vertexCount = VERTEX_COUNT;
    double fieldOfView = 0.5;
    double farPlane = 10.0;
    double nearPlane = 1.0;
    // Owned; null until the control is shown.
    Rectangle* displayRect = nullptr;
    M3DMatrix matrix{4};
    int screenX[VERTEX_COUNT] = {};
    int screenY[VERTEX_COUNT] = {};
    Color backgroundColor;
    Color lineColor;
    Color surfaceColor;
    Color highlightColor;
    Color northHighlightColor;
    String northText;
    // Shared fonts of the root panel, referenced while the control holds them.
    Font* northFont = nullptr;
    Font* northHighlightFont = nullptr;
    // x, y and width: the plate's x, y and z size in percent.
    int scaleFactor[3] = {100, 100, 100};
    double surfaceThickness = 0.1;
    bool skinReady = false;
    bool pressed = false;
    bool moved = false;
    bool northHighlight = false;
    int quadX[4] = {};
    int quadY[4] = {};
    MWTComponent* tiltSlider = nullptr;
    MWTComponent* headingSlider = nullptr;
    // The turn button held, until its release.
    MWTComponent* turnButton = nullptr;
    // Owned; made at the first paint.
    Rectangle* northRect = nullptr;
    // The maplet's animator before the control put in its own; owned, deleted with the control.
    ViewAnimator* savedAnimator = nullptr;

    M3DControl(const M3DControl&) = delete;
    M3DControl& operator=(const M3DControl&) = delete;

private:
    // The maplet's last drawn view is a 3D view (under the maplet's lock).
    bool mapIs3D();
    void switchTo3D();
    void backToFlat();
    // Tilt and heading from the press, moved by a turn of a about the plate's centre and dy pixels down.
    void dragTo(double a, int dy);
    // A copy of the canvas's view turned to tilt and heading, handed to the canvas.
    void showTurned(double tilt, double heading);
    // The panel's toggle for this control, or null.
    MWTComponent* toggle(bool create);
    // Ends what the press of a turn button or slider started when that child can no longer hear its release: it is
    // out of reach, or lost (the child taken out, or the control itself for every child).
    void dropChildPresses(const MWTComponent* lost);
    int handleChildEvent(int id, MWTComponent* source, int x, int y, Event* event);
    int handlePlateEvent(int id, int x, int y, Event* event);
    void releaseFonts();
};
