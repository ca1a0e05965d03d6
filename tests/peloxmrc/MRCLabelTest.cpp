// Labels drawn into an image with the platform fonts: the box measured from the font's metrics, each anchor's
// placement, offsets, colours (opaque black on black drawn black on white), the frame, and declarations and
// updates read from the label's own copy.
#include "peloxmrc/MRCLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "ObjectTestSupport.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "platform/display/Display.h"
#include "protocol/MGeneric.h"

using namespace mrctest;

namespace {

using R = DeclarationRecord;

constexpr int SIZE = 240, POINT = 120;
constexpr int WHITE = 0xFFFFFF, GREEN = 0x00C800, BLACK = 0;

class MRCLabelTest : public ObjectTest {
protected:
    void SetUp() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        ObjectTest::SetUp();
        image.reset(Image::createImage(SIZE, SIZE, 24));
        graphics.reset(image->getGraphics(nullptr));
        // The label's point on the map (1000, 2000) is the image's centre.
        view.originX = 1000 - POINT;
        view.originY = 2000 - POINT;
    }
    void TearDown() override
    {
        graphics.reset();
        image.reset();
        ObjectTest::TearDown();
    }
    void startPackages() override { Toolkit::init(0); }
    void stopPackages() override { Toolkit::deinit(); }

    std::unique_ptr<MRCLabel> declare(const R& record)
    {
        std::unique_ptr<MRCLabel> label(new MRCLabel(&owner, String(u"label")));
        label->readDeclaration(record.build(), false);
        label->setPoints(nullptr, nullptr, 0);
        label->x = 1000;
        label->y = 2000;
        label->placed = true;
        label->visible = true;
        return label;
    }
    void clear()
    {
        graphics->setColor(Color(255, 255, 255, 255));
        graphics->fillRect(0, 0, SIZE, SIZE);
    }
    // The box [left, right) x [top, bottom) of the pixels that are not white.
    Rectangle painted() const
    {
        int l = SIZE, t = SIZE, r = -1, b = -1;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++)
                if (image->getPixel(x, y) != WHITE) {
                    l = std::min(l, x);
                    t = std::min(t, y);
                    r = std::max(r, x + 1);
                    b = std::max(b, y + 1);
                }
        return Rectangle(l, t, r - l, b - t);
    }
    int count(int colour, const Rectangle& in) const
    {
        int n = 0;
        for (int y = in.y; y < in.y + in.height; y++)
            for (int x = in.x; x < in.x + in.width; x++)
                n += image->getPixel(x, y) == colour;
        return n;
    }
    // The box the platform font gives two lines "A" and "BB": the widest line plus 4 pixels each side, and a line
    // height per line plus one pixel above and below.
    void expectedSize(int& width, int& height)
    {
        std::unique_ptr<FontMetrics> metrics(graphics->getFontMetrics(Font(u"SansSerif", 0, 10, 0, true)));
        width = std::max(metrics->stringWidth(String(u"A")), metrics->stringWidth(String(u"BB"))) + 8;
        height = 2 * metrics->getHeight() + 2;
    }
    static R twoLines(const MCHAR* anchor)
    {
        return R().strings(u"Text", {u"A", u"BB"}).color(u"BgrdColor", 0, 200, 0, 255).color(u"InscriptionColor", 0, 0, 0, 255).str(
            u"Anchor", anchor);
    }

    std::unique_ptr<Image> image;
    std::unique_ptr<Graphics> graphics;
    FixedView view{1};
};

struct AnchorRow {
    const char* name;
    const MCHAR* anchor;
    // Which edge lies on the point (within the pixel an odd size leaves): -1 left or top, 1 right or bottom,
    // 0 the box is centred on the point on that axis.
    int horizontal;
    int vertical;
};

class LabelAnchorTest : public MRCLabelTest, public ::testing::WithParamInterface<AnchorRow> {};

}  // namespace

TEST_P(LabelAnchorTest, TheBoxHasTheFontsSizeAndSitsByItsAnchor)
{
    const AnchorRow& row = GetParam();
    auto label = declare(twoLines(row.anchor));
    clear();
    label->paint(label.get(), 30, &view, graphics.get());
    Rectangle box = painted();
    int width, height;
    expectedSize(width, height);
    EXPECT_EQ(box.width, width);
    EXPECT_EQ(box.height, height);
    int h = row.horizontal < 0 ? box.x : row.horizontal > 0 ? box.x + box.width : box.x + box.width / 2;
    int v = row.vertical < 0 ? box.y : row.vertical > 0 ? box.y + box.height : box.y + box.height / 2;
    EXPECT_NEAR(h, POINT, 1);
    EXPECT_NEAR(v, POINT, 1);
    // The background fills the box, and the text is drawn in its ink.
    EXPECT_GT(count(GREEN, box), box.width * box.height / 2);
    EXPECT_GT(count(BLACK, box), 5);
}

INSTANTIATE_TEST_SUITE_P(Anchors, LabelAnchorTest,
                         ::testing::Values(AnchorRow{"None", u"", 0, 0}, AnchorRow{"North", u"NORTH", 0, 1},
                                           AnchorRow{"South", u"SOUTH", 0, -1}, AnchorRow{"East", u"EAST", -1, 0},
                                           AnchorRow{"West", u"WEST", 1, 0}, AnchorRow{"NorthEast", u"NORTH_EAST", -1, 1},
                                           AnchorRow{"SouthWest", u"SOUTHWEST", 1, -1},
                                           AnchorRow{"LowerCaseIsNoAnchor", u"north", 0, 0}),
                         [](const ::testing::TestParamInfo<AnchorRow>& info) { return info.param.name; });

TEST_F(MRCLabelTest, OffsetsMoveTheBoxByPixels)
{
    auto plain = declare(twoLines(u""));
    clear();
    plain->paint(plain.get(), 10, &view, graphics.get());
    Rectangle at = painted();
    auto moved = declare(twoLines(u"").i32(u"XOffset", 9).i32(u"YOffset", -13));
    clear();
    moved->paint(moved.get(), 10, &view, graphics.get());
    Rectangle box = painted();
    EXPECT_EQ(box.x, at.x + 9);
    EXPECT_EQ(box.y, at.y - 13);
}

TEST_F(MRCLabelTest, BlackOnBlackIsDrawnBlackOnWhite)
{
    auto label = declare(R().strings(u"Text", {u"WWWW"}).color(u"BgrdColor", 0, 0, 0, 255).color(u"InscriptionColor", 0, 0, 0, 255).color(
        u"FrameColor", 255, 0, 0, 255));
    ASSERT_NE(label->backgroundColor, nullptr);
    EXPECT_EQ(label->backgroundColor->getRed(), 255);
    graphics->setColor(Color(0, 0, 255, 255));
    graphics->fillRect(0, 0, SIZE, SIZE);
    label->paint(label.get(), 30, &view, graphics.get());
    int width = label->textBox->width, height = label->textBox->height;
    int left = POINT + label->textBox->x, top = POINT + label->textBox->y;
    // The frame on the box's edge, white inside it, black text.
    EXPECT_EQ(image->getPixel(left, top), 0xFF0000);
    EXPECT_EQ(image->getPixel(left + width - 1, top + height - 1), 0xFF0000);
    EXPECT_EQ(image->getPixel(left + 1, top + 1), WHITE);
    Rectangle inside(left + 1, top + 1, width - 2, height - 2);
    EXPECT_GT(count(WHITE, inside), 0);
    EXPECT_GT(count(BLACK, inside), 10);
    EXPECT_EQ(image->getPixel(left - 1, top), 0x0000FF);
}

TEST_F(MRCLabelTest, NothingIsDrawnHiddenUnplacedOrInPhase99)
{
    auto label = declare(twoLines(u""));
    clear();
    label->paint(label.get(), 99, &view, graphics.get());
    label->visible = false;
    label->paint(label.get(), 30, &view, graphics.get());
    label->visible = true;
    label->placed = false;
    label->paint(label.get(), 30, &view, graphics.get());
    EXPECT_EQ(painted().width, -SIZE - 1);
    EXPECT_EQ(label->textBox, nullptr);
}

TEST_F(MRCLabelTest, TheBoxIsMeasuredOnceAndAnUpdateIsReadFromACopy)
{
    auto label = declare(twoLines(u""));
    clear();
    label->paint(label.get(), 30, &view, graphics.get());
    Rectangle first = *label->textBox;
    MGeneric* change = R().strings(u"Text", {u"A much longer first line", u"x", u"y"}).str(u"LabelAnchor", u"NORTH").build();
    label->readDeclaration(change, true);
    delete change;
    EXPECT_EQ(label->lines.size(), 3);
    EXPECT_EQ(utf8(label->anchor), "NORTH");
    EXPECT_EQ(utf8(label->getText()), "A much longer first linexy");
    label->placed = true;
    clear();
    label->paint(label.get(), 30, &view, graphics.get());
    EXPECT_EQ(label->textBox->width, first.width);
    EXPECT_EQ(label->textBox->y, first.y);
}

TEST_F(MRCLabelTest, DeclarationFaceAndFont)
{
    owner.lineWidthFactor = 1.5;
    MRCLabel label(&owner, String(u"l"));
    EXPECT_EQ(label.font.getSize(), 15);
    EXPECT_TRUE(label.instanceof(OID_MRCLABEL));
    EXPECT_TRUE(label.instanceof(OID_MRCLOCATION));
    EXPECT_EQ(label.painter, static_cast<MapObjectPainter*>(&label));
    EXPECT_EQ(label.objectHandler, nullptr);
    label.readDeclaration(R().coordinate(u"Coordinate", 600.5, 3000.0)
                              .str(u"CanvasAnchor", u"TOP")
                              .i32(u"SymbolID", 4)
                              .rec(u"PaintRule:0", R().i32(u"MinMPP", 0))
                              .build(),
                          false);
    EXPECT_EQ(label.longitude, 600.5);
    EXPECT_EQ(utf8(label.canvasAnchor), "TOP");
    // No base fields: no symbol, no rules.
    EXPECT_EQ(label.symbolId, -1);
    EXPECT_EQ(label.paintRules.size(), 0);
    label.computeMapCoordinates(map);
    EXPECT_EQ(label.x, 1000);
    EXPECT_EQ(label.maxX, 1000);
    label.longitude = 700;
    label.computeMapCoordinates(map);
    EXPECT_EQ(label.x, 1000);
    EXPECT_TRUE(logged("cannot calculate Map Coordinates"));
    String text;
    label.getObjectInfo(0, &label, text);
    label.getObjectInfo(1, &label, text);
    EXPECT_EQ(utf8(text), "MRCLabel");
    EXPECT_FALSE(label.hitTest(&label, 30, nullptr, 0, 0, 5));
    EXPECT_FALSE(label.containsPoint(nullptr, 1000, 2000));
}
