// The satellite pictures over the map panel of the scripted map service: a picture covers its map rectangle scaled
// and moves with the map, too coarse a picture and tilted or turned views draw nothing, equal scales draw in arrival
// order and finer ones over coarser ones, the list is capped, a picture comes to the front and back, pictures are
// hidden and shown again, and rectangles beyond the int range or without width draw nothing.
#include "peloxmc/SatImageComponent.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "peloxmc/SatImage.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

namespace {

// Colours the 16-bit test screen keeps as they are.
constexpr uint32_t GREEN = 0x00FC00;
constexpr uint32_t MAGENTA = 0xF800F8;
constexpr uint32_t BLUE = 0x0000F8;

// A bitmap of width x 1 pixels, one colour each from the left.
Image* bitmapOf(const std::vector<uint32_t>& colours)
{
    Image* image = Image::createImage(static_cast<int>(colours.size()), 1, 24);
    Graphics* g = image->getGraphics(nullptr);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        g->setColor(Color(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, 255));
        g->fillRect(static_cast<int>(i), 0, 1, 1);
    }
    g->flush();
    delete g;
    return image;
}

class SatImageComponentTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        openPanel();
        ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
        component.setCanvas(canvas());
        std::unique_ptr<MapTransform> v(canvas()->getMapView());
        const Rectangle* r = v->getVisibleRect();
        // The middle half of the visible map, and the view's scale in map units a pixel.
        middle = Rectangle(r->x + r->width / 4, r->y + r->height / 4, r->width / 2, r->height / 2);
        scale = 1.0 / v->scaleY;
    }
    void TearDown() override
    {
        component.clear();
        MapletPanelFixture::TearDown();
    }
    // A picture of the colours (left to right) over the map rectangle r, fetched at scale s.
    static SatImage* picture(const std::vector<uint32_t>& colours, const Rectangle& r, double s)
    {
        return new SatImage(r.x, r.y, r.x + r.width, r.y + r.height, s, bitmapOf(colours));
    }
    void redraw()
    {
        ASSERT_TRUE(settleCanvas());
        show();
    }
    // The screen's colour at a point of the canvas.
    uint32_t at(int x, int y) { return colourAt(mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y); }
    // The canvas point of the map point.
    Point screenOf(int mx, int my)
    {
        std::unique_ptr<MapTransform> v(canvas()->getMapView());
        int sx = 0, sy = 0;
        v->mapToScreen(mx, my, 0, sx, sy);
        return Point(sx, sy);
    }
    // Whether picture is entered on the canvas at level (0: over everything).
    bool onCanvasAt(SatImage* p, int level)
    {
        MapCanvas* c = canvas();
        c->lock.lock();
        bool found = false;
        c->objects.visit(level, false, [&](CanvasObject* o) {
            found = found || o == p;
            return true;
        });
        c->lock.unlock();
        return found;
    }
    // The pictures' order among the canvas's objects at a level (drawn first to last).
    std::vector<SatImage*> drawnOrder(int level)
    {
        std::vector<SatImage*> out;
        MapCanvas* c = canvas();
        c->lock.lock();
        c->objects.visit(level, false, [&](CanvasObject* o) {
            out.push_back(dynamic_cast<SatImage*>(o));
            return true;
        });
        c->lock.unlock();
        return out;
    }
    // A canvas point of the middle half that no road or place of the test map covers: those are drawn at levels
    // over the pictures'.
    Point openGround() { return screenOf(middle.x + middle.width / 6, middle.y + middle.height / 6); }
    bool drawnIn(MapTransform* view, const SatImage& p)
    {
        int x = 0, y = 0, w = 0, h = 0;
        return SatImageComponent::screenRectangle(view, p, x, y, w, h);
    }

    SatImageComponent component;
    Rectangle middle;
    double scale = 0;
};

} // namespace

// A picture green on its left half and magenta on its right lies scaled over the middle half of the map; once the
// map is panned it lies where its map rectangle went.
TEST_F(SatImageComponentTest, ThePictureCoversItsMapRectangleScaledAndMovesWithTheMap)
{
    component.add(picture({GREEN, MAGENTA}, middle, scale));
    ASSERT_NO_FATAL_FAILURE(redraw());
    const Point topLeft = screenOf(middle.x, middle.y);
    const Point bottomRight = screenOf(middle.x + middle.width, middle.y + middle.height);
    // Above the test map's middle road.
    const int midY = topLeft.y + (bottomRight.y - topLeft.y) / 6;
    const int quarter = (bottomRight.x - topLeft.x) / 4;
    ASSERT_GT(quarter, 8);
    EXPECT_EQ(GREEN, at(topLeft.x + quarter, midY)) << "the left half";
    EXPECT_EQ(MAGENTA, at(bottomRight.x - quarter, midY)) << "the right half";
    EXPECT_NE(GREEN, at(topLeft.x - 4, midY)) << "left of the picture, the map";
    EXPECT_NE(MAGENTA, at(bottomRight.x + 4, midY)) << "right of the picture, the map";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_SATIMAGE_PNG", root.file("satimage.png")));

    // The map moves 30 pixels to the left: so does the picture.
    std::unique_ptr<MapTransform> moved(canvas()->getMapView());
    moved->setCenter(moved->centerX + 30 * static_cast<int>(scale), moved->centerY);
    const Point shifted = [&] {
        int sx = 0, sy = 0;
        moved->mapToScreen(middle.x, middle.y, 0, sx, sy);
        return Point(sx, sy);
    }();
    showView(moved.release());
    ASSERT_NO_FATAL_FAILURE(redraw());
    EXPECT_LT(shifted.x, topLeft.x - 20);
    EXPECT_EQ(GREEN, at(shifted.x + 4, midY));
    EXPECT_NE(GREEN, at(shifted.x - 4, midY));
}

// The view's scale against the picture's: a picture fetched at 40 map units a pixel is not drawn at 4 (8 x 4 is less
// than 40) but is at 5; a picture finer than the view is drawn.
TEST_F(SatImageComponentTest, APictureMuchCoarserThanTheViewIsNotDrawn)
{
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    const struct {
        const char* row;
        double pictureScale;
        bool drawn;
    } rows[] = {{"40 at 4", 10 * scale, false}, {"40 at 5", 8 * scale, true}, {"finer", scale / 2, true}};
    for (const auto& r : rows) {
        std::unique_ptr<SatImage> p(picture({GREEN}, middle, r.pictureScale));
        EXPECT_EQ(r.drawn, drawnIn(view.get(), *p)) << r.row;
    }
    component.add(picture({GREEN}, middle, 10 * scale));
    ASSERT_NO_FATAL_FAILURE(redraw());
    const Point c = openGround();
    EXPECT_NE(GREEN, at(c.x, c.y)) << "the coarse picture stays off the screen";
}

// A tilted and a turned view draw no picture; flat and north-up again, the picture is back.
TEST_F(SatImageComponentTest, TiltedOrTurnedViewsDrawNoPictures)
{
    component.add(picture({MAGENTA}, middle, scale));
    std::unique_ptr<MapTransform> flat(canvas()->getMapView());
    const Point c = openGround();
    struct Turn {
        const char* row;
        double tilt, rotation;
    };
    for (const Turn& t : {Turn{"tilted", 0.5, 0.0}, Turn{"turned", 0.0, 0.3}}) {
        auto* turned = new MapView(canvas());
        turned->setCenter(flat->centerX, flat->centerY);
        if (t.tilt != 0)
            turned->setRotationX(t.tilt, -1);
        if (t.rotation != 0)
            turned->setRotationZ(t.rotation);
        std::unique_ptr<SatImage> probe(picture({MAGENTA}, middle, scale));
        EXPECT_FALSE(drawnIn(turned, *probe)) << t.row;
        showView(turned);
        ASSERT_NO_FATAL_FAILURE(redraw());
        EXPECT_NE(MAGENTA, at(c.x, c.y)) << t.row;
    }
    showView(flat.release());
    ASSERT_NO_FATAL_FAILURE(redraw());
    EXPECT_EQ(MAGENTA, at(c.x, c.y)) << "flat and north-up again";
}

// Two pictures of equal scale over the same rectangle are drawn in the order they came: the later one shows.
TEST_F(SatImageComponentTest, PicturesOfEqualScaleAreDrawnInArrivalOrder)
{
    SatImage* first = picture({GREEN}, middle, scale);
    SatImage* second = picture({MAGENTA}, middle, scale);
    component.add(first);
    component.add(second);
    EXPECT_EQ(first, component.imageAtIndex(0));
    EXPECT_EQ(second, component.imageAtIndex(1));
    EXPECT_EQ((std::vector<SatImage*>{first, second}), drawnOrder(SatImage::NEW_LEVEL));
    ASSERT_NO_FATAL_FAILURE(redraw());
    const Point c = openGround();
    EXPECT_EQ(MAGENTA, at(c.x, c.y));
}

// A picture coarser than one already there goes before it in the list: the finer ones after it are taken off the
// canvas and put on again in list order at the new picture's level, so the finest still shows on top, even one that
// was brought to the front before.
TEST_F(SatImageComponentTest, APictureInsertedBeforeFinerOnesPutsThemOnAgainInOrder)
{
    SatImage* coarse = picture({BLUE}, middle, 4 * scale);
    SatImage* fine = picture({MAGENTA}, middle, scale);
    component.add(coarse);
    component.add(fine);
    ASSERT_TRUE(component.setLevel(fine, 0));
    EXPECT_TRUE(onCanvasAt(fine, 0));
    SatImage* medium = picture({GREEN}, middle, 2 * scale);
    component.add(medium);
    ASSERT_EQ(3, component.size());
    EXPECT_EQ(coarse, component.imageAtIndex(0));
    EXPECT_EQ(medium, component.imageAtIndex(1));
    EXPECT_EQ(fine, component.imageAtIndex(2));
    EXPECT_EQ((std::vector<SatImage*>{coarse, medium, fine}), drawnOrder(SatImage::NEW_LEVEL));
    EXPECT_FALSE(onCanvasAt(fine, 0));
    ASSERT_NO_FATAL_FAILURE(redraw());
    const Point c = openGround();
    EXPECT_EQ(MAGENTA, at(c.x, c.y));
}

// The list keeps MAX_IMAGES pictures: a new one takes the place of the coarsest, of two equally coarse the older.
TEST_F(SatImageComponentTest, TheCoarsestOldestPictureGoesForANewOneBeyondTheCap)
{
    std::vector<SatImage*> added;
    const double scales[] = {2, 8, 1, 8, 4, 3, 1, 2};
    for (double s : scales) {
        added.push_back(picture({GREEN}, middle, s * scale));
        component.add(added.back());
    }
    ASSERT_EQ(SatImageComponent::MAX_IMAGES, component.size());
    component.add(picture({MAGENTA}, middle, 5 * scale));
    ASSERT_EQ(SatImageComponent::MAX_IMAGES, component.size());
    EXPECT_EQ(added[3], component.imageAtIndex(0)) << "the younger of the two coarsest stays";
    EXPECT_EQ(5 * scale, component.imageAtIndex(1)->scale);
    EXPECT_EQ(static_cast<size_t>(SatImageComponent::MAX_IMAGES), drawnOrder(SatImage::NEW_LEVEL).size());
}

// The picture under a point comes to the front (level 0, over everything) and goes back to level 10; a point beside
// every picture finds none, and a hidden picture is not found.
TEST_F(SatImageComponentTest, APictureComesToTheFrontAndGoesBack)
{
    SatImage* p = picture({GREEN}, middle, scale);
    component.add(p);
    const int cx = middle.x + middle.width / 2, cy = middle.y + middle.height / 2;
    ASSERT_EQ(p, component.imageAt(cx, cy));
    EXPECT_EQ(nullptr, component.imageAt(middle.x - 10, cy));
    ASSERT_TRUE(component.setLevel(p, 0));
    EXPECT_TRUE(onCanvasAt(p, 0));
    EXPECT_FALSE(onCanvasAt(p, SatImage::NEW_LEVEL));
    ASSERT_NO_FATAL_FAILURE(redraw());
    const Point c = screenOf(cx, cy);
    EXPECT_EQ(GREEN, at(c.x, c.y));
    ASSERT_TRUE(component.setLevel(p, SatImage::NEW_LEVEL));
    EXPECT_TRUE(onCanvasAt(p, SatImage::NEW_LEVEL));
    EXPECT_FALSE(onCanvasAt(p, 0));
    // A picture the list no longer holds is left alone.
    SatImage stranger;
    EXPECT_FALSE(component.setLevel(&stranger, 0));

    component.setImagesVisible(false, false, middle.x, middle.y, middle.x + middle.width, middle.y + middle.height);
    EXPECT_EQ(nullptr, component.imageAt(cx, cy));
    EXPECT_FALSE(component.setLevel(p, 0));
}

// Hiding takes the pictures that overlap the rectangle off the map (touching edges do not count); showing puts them
// on again at level 0; removing deletes them.
TEST_F(SatImageComponentTest, PicturesAreHiddenShownAgainAndRemoved)
{
    SatImage* inside = picture({GREEN}, middle, scale);
    const Rectangle beside(middle.x + middle.width, middle.y, 50, 50);
    SatImage* touching = picture({BLUE}, beside, scale);
    component.add(inside);
    component.add(touching);
    const int x0 = middle.x, y0 = middle.y, x1 = middle.x + middle.width, y1 = middle.y + middle.height;
    component.setImagesVisible(false, false, x0, y0, x1, y1);
    EXPECT_TRUE(inside->hidden);
    EXPECT_FALSE(touching->hidden);
    EXPECT_FALSE(onCanvasAt(inside, SatImage::NEW_LEVEL));
    EXPECT_TRUE(onCanvasAt(touching, SatImage::NEW_LEVEL));
    component.setImagesVisible(true, false, x0, y0, x1, y1);
    EXPECT_FALSE(inside->hidden);
    EXPECT_TRUE(onCanvasAt(inside, 0));
    EXPECT_TRUE(onCanvasAt(touching, 0)) << "the pictures after it come along";
    component.setImagesVisible(false, true, x0, y0, x1, y1);
    ASSERT_EQ(1, component.size());
    EXPECT_EQ(touching, component.imageAtIndex(0));
}

// Corners whose screen points lie beyond the int range, and rectangles without width or height, draw nothing: the
// canvas draws them without a fault and the map shows.
TEST_F(SatImageComponentTest, RectanglesBeyondTheIntRangeOrWithoutWidthDrawNothing)
{
    // The closest view: a map unit many pixels wide, so that far corners lie far beyond the int range on the screen.
    std::unique_ptr<MapTransform> close(canvas()->getMapView());
    close->setZoomPercent(100.0);
    showView(close->clone());
    const struct {
        const char* row;
        int x0, y0, x1, y1;
    } rows[] = {{"the whole int range", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                {"far to the right", INT_MAX - 10, close->centerY, INT_MAX, close->centerY + 10},
                {"no width", middle.x, middle.y, middle.x, middle.y + middle.height},
                {"no height", middle.x, middle.y, middle.x + middle.width, middle.y},
                {"upside down", middle.x + middle.width, middle.y, middle.x, middle.y + middle.height}};
    for (const auto& r : rows) {
        auto* p = new SatImage(r.x0, r.y0, r.x1, r.y1, 1e-9, bitmapOf({MAGENTA}));
        EXPECT_FALSE(drawnIn(close.get(), *p)) << r.row;
        component.add(p);
    }
    ASSERT_NO_FATAL_FAILURE(redraw());
    const int w = canvas()->width, h = canvas()->height;
    EXPECT_NE(MAGENTA, at(w / 2, h / 2));
    EXPECT_NE(MAGENTA, at(w - 2, h / 2));
}

// A picture is hit where its map rectangle lies, and not beside it.
TEST_F(SatImageComponentTest, APictureIsHitInsideItsRectangle)
{
    SatImage* p = picture({GREEN}, middle, scale);
    component.add(p);
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    const Point inside = screenOf(middle.x + middle.width / 2, middle.y + middle.height / 2);
    const Point left = screenOf(middle.x, middle.y + middle.height / 2);
    EXPECT_TRUE(component.hitTest(p, 0, view.get(), inside.x, inside.y, 1));
    EXPECT_FALSE(component.hitTest(p, 0, view.get(), left.x - 5, left.y, 1));
}
