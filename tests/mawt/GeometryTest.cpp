// Geometry values: half-open rectangles, hashes, growth, polygons and the compact rectangle.
#include "mawt/Dimension.h"
#include "mawt/Point.h"
#include "mawt/Polygon.h"
#include "mawt/Rectangle.h"
#include "mawt/ShortRect.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the geometry values directly, without any window or drawing context: rectangles, points,
// dimensions, polygons and the 16-bit rectangle. Most expectations follow from one rule, that the
// left and top edges belong to a shape and the right and bottom edges do not. The rest pin down
// exact hashes, buffer growth and behaviour at the integer limits. Objects returned by pointer are
// owned by the caller, which is why the tests wrap them in unique_ptr.
TEST(GeometryTest, RectangleIsHalfOpen)
{
    Rectangle r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(9, 9));
    EXPECT_FALSE(r.contains(10, 5));
    EXPECT_FALSE(r.contains(5, -1));
    EXPECT_TRUE(r.intersects(Rectangle(9, 9, 5, 5)));
    EXPECT_FALSE(r.intersects(Rectangle(10, 0, 5, 5)));
    EXPECT_TRUE(r.contains(Rectangle(0, 0, 10, 10)));
    EXPECT_FALSE(r.contains(Rectangle(1, 1, 10, 1)));
    EXPECT_FALSE(Rectangle(0, 0, 0, 5).contains(0, 0));
}

TEST(GeometryTest, RectangleContainsUsesSignedDifferences)
{
    // x + width overflows, the difference does not.
    Rectangle r(0x7FFFFFF0, 0, 0x20, 1);
    // 0x7FFFFFFF - 0x7FFFFFF0 is 15, below the width of 32. One step left of the edge the
    // difference is -1 and the point is outside.
    EXPECT_TRUE(r.contains(0x7FFFFFFF, 0));
    EXPECT_FALSE(r.contains(0x7FFFFFEF, 0));
}

TEST(GeometryTest, AddPutsThePointOnTheEdge)
{
    Rectangle r(0, 0, 10, 10);
    r.add(20, 20);
    Rectangle expected(0, 0, 20, 20);
    EXPECT_TRUE(r.equals(&expected));
    EXPECT_FALSE(r.contains(20, 20));
    r.add(Rectangle(-5, 2, 1, 1));
    EXPECT_EQ(-5, r.x);
    // The left edge moves to -5 while the right one stays at 20, so the width becomes 25.
    EXPECT_EQ(25, r.width);
}

TEST(GeometryTest, IntersectionAndUnion)
{
    Rectangle a(0, 0, 10, 10), b(20, 20, 5, 5);
    std::unique_ptr<Rectangle> i(a.intersection(b));
    EXPECT_EQ(20, i->x);
    EXPECT_EQ(20, i->y);
    // Disjoint inputs are not clamped to zero: the larger left edge is 20, the smaller right edge
    // 10, and 10 - 20 gives -10. Callers have to test isEmpty.
    EXPECT_EQ(-10, i->width);
    EXPECT_EQ(-10, i->height);
    EXPECT_TRUE(i->isEmpty());
    std::unique_ptr<Rectangle> u(a.union_(b));
    Rectangle expected(0, 0, 25, 25);
    EXPECT_TRUE(u->equals(&expected));
    Rectangle g(5, 5, 2, 2);
    g.grow(1, 2);
    // Growing moves both sides: x is 5 - 1 and the width 2 + 2, y is 5 - 2 and the height 2 + 4.
    Rectangle grown(4, 3, 4, 6);
    EXPECT_TRUE(g.equals(&grown));
}

TEST(GeometryTest, EqualityAndHashes)
{
    Point p(1, 2), q(1, 2);
    EXPECT_TRUE(p.equals(&q));
    EXPECT_EQ(63, p.hashCode());
    EXPECT_EQ(q.hashCode(), p.hashCode());
    Dimension d(1, 2);
    EXPECT_FALSE(p.equals(&d)); // another class with the same numbers
    EXPECT_EQ(63, d.hashCode());
    Rectangle r(1, 2, 3, 4);
    EXPECT_EQ(4 * 47 ^ 3 * 43 ^ 2 * 37 ^ 1, r.hashCode());
    Rectangle big(0, 0, 0x7FFFFFFF, 0x7FFFFFFF); // products wrap
    // The expected value is computed unsigned, because overflow of a signed product would be
    // undefined.
    EXPECT_EQ((int)(0x7FFFFFFFu * 47u ^ 0x7FFFFFFFu * 43u), big.hashCode());
    std::unique_ptr<Point> loc(r.getLocation());
    std::unique_ptr<Dimension> size(r.getSize());
    EXPECT_EQ(1, loc->x);
    EXPECT_EQ(4, size->height);
}

TEST(GeometryTest, PolygonContainsByEvenOdd)
{
    Polygon square(0);
    square.addPoint(0, 0);
    square.addPoint(10, 0);
    square.addPoint(10, 10);
    square.addPoint(0, 10);
    square.getBounds();
    EXPECT_TRUE(square.contains(5, 5));
    EXPECT_TRUE(square.contains(0, 5));
    // The left edge counts as inside, the right and bottom ones as outside, as for rectangles.
    EXPECT_FALSE(square.contains(10, 5));
    EXPECT_FALSE(square.contains(5, 10));

    const int xs[] = {0, 20, 20, 0, 0, 10, 10, 30, 30, 10};
    const int ys[] = {0, 0, 20, 20, 0, 10, 30, 30, 10, 10};
    // One path runs round two 20 by 20 squares, at (0, 0) and (10, 10). Their overlap from 10 to
    // 20 is enclosed twice, and by the even-odd rule that makes (15, 15) outside.
    Polygon twice(xs, ys, 10);
    twice.getBounds();
    EXPECT_TRUE(twice.contains(5, 5));
    EXPECT_FALSE(twice.contains(15, 15));
    EXPECT_TRUE(twice.contains(25, 25));

    Polygon line(0);
    line.addPoint(0, 0);
    line.addPoint(5, 5);
    line.getBounds();
    EXPECT_FALSE(line.contains(1, 1));
}

TEST(GeometryTest, PolygonGrowsAndKeepsItsBounds)
{
    Polygon p(0);
    EXPECT_EQ(0, p.capacity);
    for (int i = 0; i < 33; i++)
        p.addPoint(i, -i);
    // Each growth is to capacity * 3 / 2 + 4: from 0 to 4, 10, 19, 32, and the 33rd point then
    // takes it to 52.
    EXPECT_EQ(32 * 3 / 2 + 4, p.capacity);
    EXPECT_EQ(33, p.npoints);
    EXPECT_EQ(32, p.xpoints[32]);
    const Rectangle& b = p.getBounds();
    EXPECT_EQ(0, b.x);
    EXPECT_EQ(-32, b.y);
    EXPECT_EQ(32, b.width);
    EXPECT_EQ(32, b.height);
    p.ensureCapacity(100);
    EXPECT_EQ(100, p.capacity);
    EXPECT_EQ(-32, p.ypoints[32]);
    p.reset(4);
    EXPECT_EQ(0, p.npoints);
    // Unlike growth, reset also brings the capacity down to the size asked for.
    EXPECT_EQ(4, p.capacity);

    Polygon a(0), c(8);
    a.addPoint(1, 2);
    c.addPoint(1, 2);
    EXPECT_TRUE(a.equals(&c)); // capacity is not compared
    Polygon empty(3);
    EXPECT_EQ(0, empty.getBounds().width); // no points: the box stays as it was
}

TEST(GeometryTest, ShortRectWrapsAndIgnoresNull)
{
    ShortRect r;
    r.set(1, 2, 3, 4);
    // Null in either form leaves the values as they were.
    r.setRect(nullptr);
    r.set(nullptr);
    EXPECT_EQ(1, r.x);
    EXPECT_EQ(4, r.height);
    Rectangle big(70000, -70000, 10, 10);
    r.setRect(&big);
    // Values are cut to 16 bits, not clamped: 70000 - 65536 is stored as 4464, and -70000 as
    // -4464.
    EXPECT_EQ((int16_t)70000, r.x);
    EXPECT_EQ((int16_t)-70000, r.y);
    ShortRect s;
    s.set(0, 0, 10, 10);
    EXPECT_TRUE(s.contains(9, 9));
    EXPECT_FALSE(s.contains(10, 0));
    ShortRect t;
    t.set(10, 0, 5, 5);
    EXPECT_FALSE(s.intersects(t));
    t.set(9, 9, 5, 5);
    EXPECT_TRUE(s.intersects(t));
    t.set(2, 2, 8, 8);
    // The inner right and bottom edges, 2 + 8, coincide with the outer ones, and that still counts
    // as contained.
    EXPECT_TRUE(s.contains(t));
}

} // namespace
