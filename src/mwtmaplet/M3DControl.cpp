// The 3D compass control.
#include "mwtmaplet/M3DControl.h"

#include <cmath>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/ViewAnimator3D.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Frame.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Double.h"
#include "mwt/AppContext.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/M3DVector.h"

namespace {

// Pi as the view computations take it: the single-precision value.
constexpr double PI_F = 3.1415927410125732;
// In radians, about 5.7 degrees. It is both the floor in limitTilt and the tilt that the tilt
// slider's position 0 stands for.
constexpr double LOWEST_TILT = 0.1;
constexpr int CURSOR_DEFAULT = 0;
constexpr int CURSOR_HAND = 4;
constexpr int TOOLTIP_QUERY = 555;

// Each vertex gets four components, because the operations below multiply it by a 4 by 4 matrix.
// The caller frees the array with deleteVertices and the same n.
M3DVector** makeVertices(int n)
{
    M3DVector** v = new M3DVector*[n];
    for (int i = 0; i < n; i++)
        v[i] = new M3DVector(4);
    return v;
}

// Accepts null, so the destructor also works on a control whose initSkin never ran.
void deleteVertices(M3DVector** v, int n)
{
    if (!v)
        return;
    for (int i = 0; i < n; i++)
        delete v[i];
    delete[] v;
}

// Has to run on every output array before transformAll, which adds to what the output already
// holds.
void clearVertices(M3DVector** v, int n)
{
    for (int i = 0; i < n; i++)
        v[i]->clear();
}

// The floor is applied last and so wins over the limit: with most 1.3, a tilt of 2.0 gives 1.3 and
// -0.5 gives 0.1, but with most 0.05 the result is still 0.1.
double limitTilt(double tilt, double most)
{
    if (tilt > most)
        tilt = most;
    return tilt < LOWEST_TILT ? LOWEST_TILT : tilt;
}

// Takes off whole turns from above only: 7.0 becomes about 0.717, while a negative heading passes
// through unchanged. paint adds a turn to negative headings before it sets the slider.
double reduceHeading(double heading)
{
    while (heading >= 2 * PI_F)
        heading -= 2 * PI_F;
    return heading;
}

// A null name counts as no match, so an unnamed child is never taken for a turn button.
bool startsWith(const String* name, const MCHAR* prefix) { return name && name->startsWith(prefix); }

} // namespace

M3DControl::M3DControl()
    : backgroundColor(204, 221, 233, 255), lineColor(63, 123, 159, 255), surfaceColor(248, 241, 223, 255),
      highlightColor(63, 123, 159, 255), northHighlightColor(63, 123, 159, 255), northText(u"N")
{
}

// The canvas, the sliders and the held turn button are only pointed at and are not deleted here.
// The fonts go back to the root panel instead of being deleted.
M3DControl::~M3DControl()
{
    deleteVertices(model, vertexCount);
    deleteVertices(rotatedX, vertexCount);
    deleteVertices(rotatedZ, vertexCount);
    deleteVertices(scaled, vertexCount);
    deleteVertices(projected, vertexCount);
    delete displayRect;
    delete northRect;
    delete savedAnimator;
    releaseFonts();
}

// The highlight font can be the very pointer of the north font, when the skin names none of its
// own; that shared reference must be given back once only. Clearing both fields makes a second
// call harmless.
void M3DControl::releaseFonts()
{
    if (skinRP) {
        if (northFont)
            skinRP->releaseFont(northFont);
        if (northHighlightFont && northHighlightFont != northFont)
            skinRP->releaseFont(northHighlightFont);
    }
    northFont = nullptr;
    northHighlightFont = nullptr;
}

// Can run again for a new skin: the vertex arrays are made once and refilled, the fonts are
// released before new ones are fetched, and a plain setting that the skin does not name keeps its
// former value.
void M3DControl::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    canvas = maplet ? maplet->canvas : nullptr;
    if (!model) {
        model = makeVertices(vertexCount);
        rotatedX = makeVertices(vertexCount);
        rotatedZ = makeVertices(vertexCount);
        scaled = makeVertices(vertexCount);
        projected = makeVertices(vertexCount);
    }
    if (String* t = getSkinString(keyPrefix + u"SURFACETHICKNESS"))
        surfaceThickness = Double::parseDouble(*t);
    const double t = surfaceThickness;
    // The order is fixed by the indices in paint: 0 to 3 are the corners of the top face, 4 to 11
    // are the ends of four strokes taken in pairs, 12 to 15 are the bottom corners, each 12 after
    // the top corner above it, and 16 is the anchor of the north letter, just beyond the edge at y
    // = 1.
    const double vertices[VERTEX_COUNT][3] = {
        {-1, -1, 0},   {-1, 1, 0},    {1, 1, 0},      {1, -1, 0},     {-0.8, 0, 0}, {-0.2, 0, 0},
        {0.2, 0, 0},   {0.8, 0, 0},   {0, -0.8, 0},   {0, -0.2, 0},   {0, 0.2, 0},  {0, 0.8, 0},
        {-1, -1, -t},  {-1, 1, -t},   {1, 1, -t},     {1, -1, -t},    {0, 1.2, 0},
    };
    // Writes x, y and z only; the fourth component keeps the value that the vector was constructed
    // with.
    for (int i = 0; i < vertexCount; i++)
        for (int k = 0; k < 3; k++)
            model[i]->set(vertices[i][k], k);
    if (Color* c = getSkinColor(keyPrefix + u"BACKGROUNDCOL"))
        backgroundColor = *c;
    if (Color* c = getSkinColor(keyPrefix + u"LINESANDBORDERCOL"))
        lineColor = *c;
    if (Color* c = getSkinColor(keyPrefix + u"SURFACECOL"))
        surfaceColor = *c;
    // The colours fall back in a chain, so the order of reading matters: no highlight colour means
    // the line colour just read, and no north highlight colour means the highlight colour just
    // settled.
    Color* highlight = getSkinColor(keyPrefix + u"HIGHLIGHTCOL");
    highlightColor = highlight ? *highlight : lineColor;
    Color* northHighlightSkin = getSkinColor(keyPrefix + u"NORTHHIGHLIGHTCOL");
    northHighlightColor = northHighlightSkin ? *northHighlightSkin : highlightColor;
    releaseFonts();
    northFont = getSkinFont(keyPrefix + u"NORTH");
    if (!northFont && skinRP)
        northFont = skinRP->getFont(String(u"SansSerif"), 0, 10);
    northHighlightFont = getSkinFont(keyPrefix + u"NORTH_HL");
    // Shares the pointer without taking a second reference; releaseFonts compares the two for this
    // reason.
    if (!northHighlightFont)
        northHighlightFont = northFont;
    if (String* text = getSkinString(keyPrefix + u"T_NORTH"))
        northText = *text;
    if (Rectangle* r = getSkinRect(keyPrefix + u"SCALEFACTOR")) {
        scaleFactor[0] = r->x;
        scaleFactor[1] = r->y;
        scaleFactor[2] = r->width;
    }
    tiltSlider = findCreatedChild(String(u"ROTATE_X"), false);
    headingSlider = findCreatedChild(String(u"ROTATE_Z"), false);
    if (application) {
        // The application gives both tilts in degrees while the fields hold radians: "60" becomes
        // about 1.047.
        if (const String* p = application->getParameter(String(u"m3ddefaultxrotation"), nullptr))
            defaultTilt = Double::parseDouble(*p) * PI_F * (1.0 / 180);
        if (const String* p = application->getParameter(String(u"m3dmaxxrotation"), nullptr)) {
            maxTilt = Double::parseDouble(*p) * PI_F * (1.0 / 180);
            // The render thread reads the limit at every step of a turn, under the controller's lock.
            if (maplet && maplet->autoMode) {
                maplet->autoMode->lock.lock();
                maplet->autoMode->maxTilt = maxTilt;
                maplet->autoMode->lock.unlock();
            }
        }
    }
    // paint draws no plate before this point, as the vertices and fonts do not exist until then.
    skinReady = true;
}

// The lock covers only the look at the view, so the answer can be out of date as soon as it is
// returned. Callers that go on to change a view test the type of their own copy again.
bool M3DControl::mapIs3D()
{
    if (!maplet)
        return false;
    maplet->lock.lock();
    bool is3D = maplet->view && maplet->view->instanceof(OID_MAPVIEW3D);
    maplet->lock.unlock();
    return is3D;
}

// A control named "M3D" looks for "SHOWM3D" in its panel. With create set, a toggle that is not
// there yet may be made.
MWTComponent* M3DControl::toggle(bool create)
{
    if (!panel || !name)
        return nullptr;
    return panel->findCreatedChild(String(u"SHOW") + *name, create);
}

void M3DControl::setVisible(bool visible)
{
    MapletComponent::setVisible(visible);
    shown = visible;
    if (!visible) {
        // Through handleSkinEvent to backToFlat; a map that is already flat is left undisturbed.
        if (mapIs3D())
            handleSkinEvent(TO_FLAT, this, 0, 0, true, nullptr, nullptr);
        // Deselected here, on the UI thread, rather than when the flight back has ended on the render thread.
        if (MWTComponent* show = toggle(false)) {
            show->flags &= ~SELECTED;
            show->repaint();
        }
        return;
    }
    // Has no effect while the maplet has no drawn view yet; paint asks again once it finds a flat
    // one.
    handleSkinEvent(TO_3D, this, 0, 0, true, nullptr, nullptr);
    // Read afresh at every showing. Until the first one the rectangle is null and paint stops
    // early; a skin without the entry gives a 100 by 100 area at the origin.
    delete displayRect;
    Rectangle* r = getSkinRect(keyPrefix + u"DISPLAY");
    displayRect = r ? new Rectangle(r->x, r->y, r->width, r->height) : new Rectangle(0, 0, 100, 100);
    // Looked up first without creating, to tell a toggle that already existed, and needs a repaint
    // to show its new state, from one made just now.
    MWTComponent* found = toggle(false);
    MWTComponent* show = found ? found : toggle(true);
    if (show) {
        show->flags |= SELECTED;
        if (found)
            show->repaint();
    }
}

// Builds a tilted, north-up 3D view from the canvas's present one and hands it over with the
// animator. It gives up quietly when nothing has been drawn yet, so it can be called repeatedly.
void M3DControl::switchTo3D()
{
    if (!maplet || !canvas)
        return;
    // The render thread replaces the maplet's copy of the drawn view under the maplet's lock.
    maplet->lock.lock();
    const bool drawn = maplet->view != nullptr;
    maplet->lock.unlock();
    if (!drawn)
        return;
    // A copy that this method owns: it is read or cloned below and deleted at the end.
    MapTransform* oldView = canvas->getMapView();
    if (!oldView)
        return;
    MapView* newView;
    // Both the last drawn view and the canvas's own must be 3D before the copy is cast and cloned.
    // Otherwise a new view takes over only the centre and the zoom.
    if (mapIs3D() && oldView->instanceof(OID_MAPVIEW3D)) {
        newView = static_cast<MapView*>(oldView->clone());
    } else {
        newView = new MapView(canvas);
        newView->setCenter(oldView->centerX, oldView->centerY);
        newView->setZoomPercent(oldView->getZoomPercent());
        // A flat flight keeps the maplet's own animator when that already flies 3D views.
        if (!maplet->animator || !maplet->animator->instanceof(OID_VIEWANIMATOR3D)) {
            delete savedAnimator;
            // The maplet's former animator now belongs to this control, which deletes it in the
            // destructor or when another one is put aside. The swap has to come before setMapView,
            // which is passed the animator.
            savedAnimator = maplet->animator;
            maplet->animator = new ViewAnimator3D;
        }
    }
    newView->setRotationX(defaultTilt, -1);
    newView->setRotationZ(0);
    canvas->setMapView(newView, maplet->animator, nullptr);
    delete oldView;
}

// The view stays a 3D one with tilt and heading set to 0, and travels there with the maplet's
// animator. The copy is handed to the canvas, so it is not deleted here.
void M3DControl::backToFlat()
{
    MapTransform* view = canvas ? canvas->getMapView() : nullptr;
    if (!view)
        return;
    if (view->instanceof(OID_MAPVIEW3D)) {
        static_cast<MapView*>(view)->setRotationX(0, -1);
        static_cast<MapView*>(view)->setRotationZ(0);
    }
    canvas->setMapView(view, maplet->animator, nullptr);
}

// Common end of drags, taps on the north letter and double taps. Tilt is not limited here, so
// callers pass a value already in range.
void M3DControl::showTurned(double tilt, double heading)
{
    if (!mapIs3D())
        return;
    MapTransform* view = getMapView();
    if (!view)
        return;
    // The drawn view was 3D, but the canvas's may differ by now. A copy that is not handed on must
    // be deleted here.
    if (!view->instanceof(OID_MAPVIEW3D)) {
        delete view;
        return;
    }
    static_cast<MapView*>(view)->setRotationX(tilt, -1);
    static_cast<MapView*>(view)->setRotationZ(heading);
    setMapView(view);
}

// Reckons from the state at the press, not from the last drag event, so rounding does not add up.
// With a start tilt of 0.9, 4 pixels down give 0.9 - 4 * 0.05 = 0.7, and 20 pixels up give 1.9,
// cut to the default limit of 1.3.
void M3DControl::dragTo(double a, int dy)
{
    showTurned(limitTilt(startTilt - dy * tiltPerPixel, maxTilt), reduceHeading(startHeading + a - pressAngle));
}

// A control that is out of reach loses its own press and those of all its children; otherwise null
// is passed, so only children that are themselves out of reach lose theirs.
void M3DControl::animate(SkinRP* caller)
{
    if (!reachable())
        dropPress();
    else
        dropChildPresses(nullptr);
    MapletComponent::animate(caller);
}

void M3DControl::removeChild(MWTComponent* child)
{
    if (child && child->parent == this)
        dropChildPresses(child);
    MapletComponent::removeChild(child);
}

void M3DControl::dropPress()
{
    if (captureState != 0) {
        captureState = 0;
        pressed = false;
        // Only a drag froze the canvas, at its first step; a press without movement has nothing to
        // undo. The test must come before moved is reset.
        if (moved && canvas)
            canvas->freeze(false, 900, 0);
        moved = false;
        repaint();
    }
    // Passing the control itself marks every child as lost.
    dropChildPresses(this);
}

void M3DControl::dropChildPresses(const MWTComponent* lost)
{
    // Lost means one of three things: the whole control is lost, this very child is lost, or the
    // child can no longer be reached.
    auto isLost = [&](const MWTComponent* child) { return lost == this || lost == child || !child->reachable(); };
    if (turnButton && isLost(turnButton)) {
        turnButton = nullptr;
        if (maplet && maplet->autoMode)
            maplet->autoMode->stop(this);
    }
    // Before the sliders end their own lost presses: after, their capture no longer tells that they were held.
    for (MWTComponent* slider : {tiltSlider, headingSlider})
        if (slider && slider->captureState != 0 && isLost(slider) && canvas)
            canvas->freeze(false, 900, 0);
}

double M3DControl::tangent(double angle)
{
    return std::sin(angle) / std::cos(angle);
}

void M3DControl::setCursor(int type)
{
    if (skinRP && skinRP->frame)
        skinRP->frame->setCursorType(type);
}

// The two switch requests are taken whoever sends them. For the plate's own events an answer of 0
// or more ends the handling, while -1 lets the base class see the event too; events from children
// always go on to the base class.
int M3DControl::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == TO_3D) {
        switchTo3D();
        return 1;
    }
    if (id == TO_FLAT) {
        backToFlat();
        return 1;
    }
    if (source == this) {
        int answered = handlePlateEvent(id, x, y, event);
        if (answered >= 0)
            return answered;
    } else if (source) {
        handleChildEvent(id, source, x, y, event);
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

int M3DControl::handlePlateEvent(int id, int x, int y, Event* event)
{
    const int w = bounds.width, h = bounds.height;
    switch (id) {
    case Event::MOUSE_DOWN: {
        // Any value but 0 marks the press as held; dropPress tests for that.
        captureState = 2;
        pressed = true;
        moved = false;
        pressX = x;
        pressY = y;
        // The angle about the plate's centre. As y grows downwards, it increases clockwise: on a
        // 100 by 100 control, a press at (100, 50) gives 0 and one at (50, 100) gives about 1.57.
        pressAngle = std::atan2((double)(y - h / 2), (double)(x - w / 2));
        if (MapTransform* view = getMapView()) {
            if (view->instanceof(OID_MAPVIEW3D)) {
                startTilt = static_cast<MapView*>(view)->getRotationX();
                startHeading = static_cast<MapView*>(view)->getRotationZ();
            }
            delete view;
        }
        setCursor(CURSOR_HAND);
        repaint();
        return -1;
    }
    case Event::MOUSE_DRAG:
        // Freezes once per drag, at its first step; the release or dropPress undoes it.
        if (!moved) {
            if (canvas)
                canvas->freeze(true, 500, 1);
            northHighlight = false;
        }
        moved = true;
        dragTo(std::atan2((double)(y - h / 2), (double)(x - w / 2)), y - pressY);
        return -1;
    case Event::MOUSE_UP:
        pressed = false;
        captureState = 0;
        // Without a drag event in between, the release is a tap. The north letter is tried before
        // the double tap.
        if (!moved) {
            // Set by the last MOUSE_MOVE over the letter, not worked out from the position of the
            // release.
            if (northHighlight) {
                northHighlight = false;
                // The turn that brings the heading to 0: north up, the tilt kept.
                dragTo(pressAngle - startHeading, 0);
                repaint();
                return 1;
            }
            if (event && event->clickCount > 1) {
                showTurned(defaultTilt, 0);
                startTilt = defaultTilt;
                startHeading = 0;
                repaint();
                return 1;
            }
        } else if (canvas) {
            canvas->freeze(false, 900, 0);
        }
        setCursor(CURSOR_HAND);
        repaint();
        return -1;
    case Event::MOUSE_MOVE: {
        // The letter's box comes from paint, so there is nothing to hit before the first full
        // painting.
        bool over = northRect && northRect->contains(x, y);
        if (over != northHighlight) {
            northHighlight = over;
            repaint();
        }
        setCursor(CURSOR_HAND);
        return -1;
    }
    case TOOLTIP_QUERY:
        if (northHighlight && name && event) {
            // For a control named "M3D" the skin string is "TT_M3D_NORTH". It is added to a String
            // that the event already carries, or put there as a new one; 1 says that the query is
            // answered.
            if (String* text = getSkinString(String(u"TT_") + *name + u"_NORTH")) {
                if (String* already = dynamic_cast<String*>(event->arg))
                    already->append(*text);
                else
                    event->arg = new String(*text);
                return 1;
            }
        }
        return -1;
    default:
        return -1;
    }
}

int M3DControl::handleChildEvent(int id, MWTComponent* source, int x, int y, Event* event)
{
    const bool isSlider = source == tiltSlider || source == headingSlider;
    // The sliders' names "ROTATE_X" and "ROTATE_Z" begin with "ROT" as well, so they have to be
    // ruled out here.
    const bool isTurnButton = startsWith(source->name, u"ROT") && !isSlider;
    switch (id) {
    case Event::MOUSE_DOWN:
        if (isSlider && canvas) {
            canvas->freeze(true, 900, 1);
        } else if (isTurnButton && maplet && canvas) {
            // The maplet's motion controller is always a 3D one; only a missing one is made here, so no controller
            // that may be driving the canvas is deleted under it.
            if (!maplet->autoMode) {
                AutoModeController3D* controller = new AutoModeController3D(canvas);
                controller->maxTilt = maxTilt;
                maplet->autoMode = controller;
            }
            const int modifiers = event ? event->modifiers : 0;
            // One or more of the three keys triples the rate: ROT_RIGHT goes from -0.8 to -2.4.
            const double m = (modifiers & (Event::SHIFT_MASK | Event::CTRL_MASK | Event::META_MASK)) ? 3 : 1;
            AutoModeController3D* turns = maplet->autoMode;
            // Remembered so that dropChildPresses can stop the turn if the button is hidden,
            // disabled or removed before its release.
            turnButton = source;
            if (startsWith(source->name, u"ROT_RIGHT"))
                turns->startRotation(this, 0, -0.8 * m, 500, 0);
            else if (startsWith(source->name, u"ROT_LEFT"))
                turns->startRotation(this, 0, 0.8 * m, 500, 0);
            else if (startsWith(source->name, u"ROT_UP"))
                turns->startRotation(this, 0.4 * m, 0, 500, 0);
            else if (startsWith(source->name, u"ROT_DOWN"))
                turns->startRotation(this, -0.4 * m, 0, 500, 0);
        }
        break;
    case Event::MOUSE_UP:
        if (isTurnButton)
            turnButton = nullptr;
        if (isTurnButton && maplet && maplet->autoMode)
            maplet->autoMode->stop(this);
        else if (isSlider && canvas)
            canvas->freeze(false, 900, 0);
        break;
    case 605:
        // The slider reports position x out of a range y; a range of 0 or less is refused before
        // the divisions below.
        if (y <= 0 || !mapIs3D())
            break;
        if (source == tiltSlider) {
            MapTransform* view = getMapView();
            if (view && view->instanceof(OID_MAPVIEW3D)) {
                // The inverse of what paint sends to the slider: 80 of 120 gives 0.8 + 0.1 = 0.9.
                // The far end gives 1.3, or less if maxTilt is lower.
                static_cast<MapView*>(view)->setRotationX(limitTilt((double)x / y * 1.2 + LOWEST_TILT, maxTilt), -1);
                setMapView(view);
            } else {
                delete view;
            }
        } else if (source == headingSlider) {
            MapTransform* view = getMapView();
            if (view && view->instanceof(OID_MAPVIEW3D)) {
                // 90 of 360 gives a quarter turn, about 1.57. The far end is a whole turn, which
                // reduceHeading brings back to 0.
                static_cast<MapView*>(view)->setRotationZ(reduceHeading((double)x / y * PI_F * 2));
                setMapView(view);
            } else {
                delete view;
            }
        }
        break;
    case Event::MOUSE_ENTER:
        setCursor(CURSOR_HAND);
        break;
    case Event::MOUSE_EXIT:
        setCursor(CURSOR_DEFAULT);
        break;
    default:
        break;
    }
    return 0;
}

// The vertex operations.

void M3DControl::translateAll(M3DVector** vertices, int n, double tx, double ty, double tz)
{
    // Works in place, unlike the matrix operations, and leaves the fourth component alone.
    for (int i = 0; i < n; i++) {
        vertices[i]->set(vertices[i]->get(0) + tx, 0);
        vertices[i]->set(vertices[i]->get(1) + ty, 1);
        vertices[i]->set(vertices[i]->get(2) + tz, 2);
    }
}

// out must be cleared beforehand and must not be the same array as in, because each component is
// stored while the later rows still read the input vertex.
void M3DControl::transformAll(M3DVector** in, int n, M3DMatrix* work, M3DVector** out)
{
    const int size = work->size();
    for (int i = 0; i < n; i++)
        for (int r = 0; r < size; r++) {
            double sum = out[i]->get(r);
            for (int c = 0; c < size; c++)
                sum += work->get(r, c) * in[i]->get(c);
            out[i]->set(sum, r);
        }
}

void M3DControl::scaleAll(M3DVector** in, int n, double sx, double sy, double sz, M3DMatrix* work, M3DVector** out)
{
    work->clear();
    work->set(sx, 0, 0);
    work->set(sy, 1, 1);
    work->set(sz, 2, 2);
    // Carries the fourth component through unchanged; the rotations do the same.
    work->set(1, 3, 3);
    transformAll(in, n, work, out);
}

// Leaves x alone and turns y towards z for a positive angle: (0, 1, 0) turned by a quarter goes to
// (0, 0, 1).
void M3DControl::rotateXAll(M3DVector** in, int n, double angle, M3DMatrix* work, M3DVector** out)
{
    work->clear();
    work->set(1, 0, 0);
    work->set(std::cos(angle), 1, 1);
    work->set(-std::sin(angle), 1, 2);
    work->set(std::sin(angle), 2, 1);
    work->set(std::cos(angle), 2, 2);
    work->set(1, 3, 3);
    transformAll(in, n, work, out);
}

// Leaves z alone and turns x towards y for a positive angle: (1, 0, 0) turned by a quarter goes to
// (0, 1, 0).
void M3DControl::rotateZAll(M3DVector** in, int n, double angle, M3DMatrix* work, M3DVector** out)
{
    work->clear();
    work->set(std::cos(angle), 0, 0);
    work->set(-std::sin(angle), 0, 1);
    work->set(std::sin(angle), 1, 0);
    work->set(std::cos(angle), 1, 1);
    work->set(1, 2, 2);
    work->set(1, 3, 3);
    transformAll(in, n, work, out);
}

// A perspective matrix for the control's width to height ratio. The width must not be 0, which
// paint checks, and the far and near planes must differ.
void M3DControl::projectAll(M3DVector** in, int n, M3DMatrix* work, M3DVector** out)
{
    const double f = farPlane, near = nearPlane;
    // The tangent of half the field of view: for 0.5 radians about 0.255, so y is scaled by about
    // 3.92.
    const double h = std::sin(fieldOfView * 0.5) / std::cos(fieldOfView * 0.5);
    work->clear();
    work->set((bounds.height / h) / bounds.width, 0, 0);
    work->set(1 / h, 1, 1);
    work->set((f + near) / (f - near), 2, 2);
    work->set(-(2 * f * near) / (f - near), 2, 3);
    // Puts the negated z into the fourth component of the result.
    work->set(-1, 3, 2);
    transformAll(in, n, work, out);
}

void M3DControl::paint(Graphics& g)
{
    MapletComponent::paint(g);
    if (!skinReady || !displayRect || !maplet || bounds.width <= 0)
        return;
    // Both angles are read under one lock, so they belong to the same view, and the view is not
    // touched after the unlock.
    maplet->lock.lock();
    MapTransform* view = maplet->view;
    const bool hasView = view != nullptr;
    const bool is3D = hasView && view->instanceof(OID_MAPVIEW3D);
    const double tilt = is3D ? static_cast<MapView*>(view)->getRotationX() : 0;
    const double heading = is3D ? static_cast<MapView*>(view)->getRotationZ() : 0;
    maplet->lock.unlock();
    if (!hasView)
        return;
    const Rectangle& d = *displayRect;
    g.setColor(backgroundColor);
    g.fillRect(d.x, d.y, d.width, d.height);
    const Color& lines = pressed ? highlightColor : lineColor;
    // Over a flat map only the background is drawn. A visible control asks for the switch again,
    // which covers a showing that came before the first drawn view.
    if (!is3D) {
        if (isVisible())
            switchTo3D();
        return;
    }
    // Position out of 120, the scale that handleChildEvent turns back into a tilt: 0.9 gives about
    // 80.
    if (tiltSlider)
        tiltSlider->handleSkinEvent(900, this, (int)((tilt - LOWEST_TILT) * 100.0), 120, true, nullptr, nullptr);
    // The view keeps headings west of north negative; the slider runs from 0 to a whole turn east of north.
    if (headingSlider) {
        // A quarter turn to the west, about -1.57, becomes about 4.71 and so position 270 or just
        // below it of 360.
        const double east = heading < 0 ? heading + 2 * PI_F : heading;
        headingSlider->handleSkinEvent(900, this, (int)(east * 360 / (2 * PI_F)), 360, true, nullptr, nullptr);
    }
    clearVertices(rotatedZ, vertexCount);
    clearVertices(rotatedX, vertexCount);
    clearVertices(scaled, vertexCount);
    clearVertices(projected, vertexCount);
    // Heading first, about the plate's own upright axis, then tilt about the fixed x axis. The
    // other order would make the direction of the tilt turn with the heading.
    rotateZAll(model, vertexCount, heading, &matrix, rotatedZ);
    rotateXAll(rotatedZ, vertexCount, -tilt, &matrix, rotatedX);
    scaleAll(rotatedX, vertexCount, scaleFactor[0] * 0.02, scaleFactor[1] * 0.015, scaleFactor[2] * 0.015, &matrix,
             scaled);
    // Pushed away from the origin only after turning and scaling, which both work about the
    // plate's centre.
    translateAll(scaled, vertexCount, 0, 0, 6.0);
    projectAll(scaled, vertexCount, &matrix, projected);
    for (int i = 0; i < vertexCount; i++) {
        const double w = projected[i]->get(3);
        for (int k = 0; k < 4; k++)
            projected[i]->set(projected[i]->get(k) * w, k);
        // Moves the origin to the middle of the display rectangle: for the default 100 by 100
        // area, 0 lands on 50.
        screenX[i] = (int)projected[i]->get(0) + d.width / 2 + d.x;
        screenY[i] = (int)projected[i]->get(1) + d.height / 2 + d.y;
    }
    g.setAntiAliasing(true);
    g.setStroke(1, nullptr, 1);
    g.setColor(lines);
    // The four side faces, each from a top edge and the bottom edge under it; for i = 3 the
    // corners are 3, 0, 12 and 15. They come before the top face, which then covers what it
    // overlaps.
    for (int i = 0; i < 4; i++) {
        const int next = (i + 1) % 4;
        quadX[0] = screenX[i];
        quadY[0] = screenY[i];
        quadX[1] = screenX[next];
        quadY[1] = screenY[next];
        quadX[2] = screenX[12 + next];
        quadY[2] = screenY[12 + next];
        quadX[3] = screenX[12 + i];
        quadY[3] = screenY[12 + i];
        g.fillPolygon(quadX, quadY, 4, false);
    }
    g.setColor(surfaceColor);
    // The first four screen points are the corners of the top face, so the arrays can be passed as
    // they are.
    g.fillPolygon(screenX, screenY, 4, false);
    g.setColor(lines);
    g.drawPolyline(screenX, screenY, 4);
    // The polyline leaves the outline open; this line closes it from corner 3 to corner 0.
    g.drawLine(screenX[3], screenY[3], screenX[0], screenY[0]);
    // Strokes 4-5, 6-7, 8-9 and 10-11 form a cross that is open in the middle, from -0.2 to 0.2.
    for (int i = 4; i < 12; i += 2)
        g.drawLine(screenX[i], screenY[i], screenX[i + 1], screenY[i + 1]);

    Font* font = northHighlight ? northHighlightFont : northFont;
    if (!font || !skinRP || northText.length() == 0)
        return;
    FontMetrics* metrics = skinRP->getFontMetrics(*font);
    if (!metrics)
        return;
    g.setFont(*font);
    // Only the first character of the skin's text is drawn.
    String letter = northText.substring(0, 1);
    MapPaintContext::drawHaloString(&g, letter, screenX[16], screenY[16], backgroundColor,
                                    northHighlight ? northHighlightColor : lines, true, metrics);
    const int letterWidth = metrics->stringWidth(letter), letterHeight = metrics->getHeight();
    // Sized from the letter at the first painting; later ones only move the box, centred on the
    // anchor with its lower edge there. handlePlateEvent tests the pointer against it.
    if (!northRect)
        northRect = new Rectangle(0, 0, letterWidth, letterHeight);
    northRect->x = screenX[16] - northRect->width / 2;
    northRect->y = screenY[16] - northRect->height;
    skinRP->releaseFontMetrics(metrics);
}
