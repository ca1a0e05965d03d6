// The skin key grammar: typed entries (R_, F_, C_), the special skin names, colour and font defaults with
// inheritance from the parent, integer texts and argument lists with "\u" escapes.
#include <gtest/gtest.h>

#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Rectangle.h"
#include "mwt/ChildSpec.h"
#include "mwt/Skin.h"
#include "support/SkinAppRuntime.h"

namespace {

// Most tests below read this text. KID has its own entry for everything a child could inherit,
// while SHORT and CLONE have none, so a wrong prefix shows up as a wrong colour or font. EMPTY is
// there without a value, in contrast to a key that is absent, and Q_NOTTYPED has the form of a
// rectangle under a prefix that is not a typed one.
const char GRAMMAR[] =
    "IMAGE=none\n"
    "R_BGCOL=99,255,0,0\n"
    "R_SPACED= 1 ,\t2,3 ,  4\n"
    "F_FONT=DejaVu Sans, 1, 14\n"
    "F_SMALL=DejaVu Sans,0,9\n"
    "C_KID=mwt,MWTComponent,#none,2,3,-1\n"
    "KID_AX=1\n"
    "KID_AY=2\n"
    "C_SHORT=mwt,MWTComponent\n"
    "C_CLONE=mwt,MWTComponent,#clone,0,0,0\n"
    "C_NAMED=mwt,MWTComponent,#PART,0,0,0\n"
    "C_UPPER=mwt,MWTComponent,NONE,0,0,0\n"
    "R_KID_BGCOL=0,0,0,255\n"
    "R_KID_FGCOL=0,0,128,0\n"
    "F_KID_FONT=DejaVu Sans,0,9\n"
    "R_PART_BGCOL=0,10,20,30\n"
    "R_UPPER_FGCOL=0,1,2,3\n"
    "CURSORFOCUS=yes\n"
    "EMPTY=\n"
    "TWELVE=12\n"
    "Q_NOTTYPED=1,2,3,4\n";

// Has no colours, fonts or CURSORFOCUS, so whatever a root shows with this skin is a built-in
// default.
const char BARE[] = "IMAGE=none\nC_KID=mwt,MWTComponent,#none,0,0,0\n";

// Skins whose declarations contain themselves: a child listing itself, two children listing each other, a clone
// of the root listing itself again, and a child with a skin file of its own that declares and lists itself (the
// root's declaration of it is another one, so it is built twice).
const char LOOPS[] =
    "IMAGE=none\n"
    "PRELOAD=SELF,PING,CLONE,FILE,FINE\n"
    "C_SELF=mwt,MWTComponent,#none,0,0,0\n"
    "SELF_PRELOAD=SELF\n"
    "C_PING=mwt,MWTComponent,#none,0,0,0\n"
    "PING_PRELOAD=PONG\n"
    "C_PONG=mwt,MWTComponent,#none,0,0,0\n"
    "PONG_PRELOAD=PING\n"
    "C_CLONE=mwt,MWTComponent,#clone,0,0,0\n"
    "C_FILE=mwt,MWTComponent,again,0,0,0\n"
    "C_FINE=mwt,MWTComponent,#none,0,0,0\n"
    "FINE_PRELOAD=KID\n"
    "C_KID=mwt,MWTComponent,#none,0,0,0\n";
// Face names that read like the panel's cache entries of other fonts' metrics.
const char ODD_FONT[] = "IMAGE=none\nF_ODD=METRICS|DejaVu Sans,0,23\n";
// The size differs from ODD_FONT because one panel serves both rows of the last test: at 23 again,
// the second row would find what the first had already cached.
const char ODD_FONT_24[] = "IMAGE=none\nF_ODD=METRICS|DejaVu Sans,0,24\n";
// The FILE child of LOOPS loads this text, whose own FILE names the same file again. That gives
// FILE/FILE once, and the third level is refused.
const char AGAIN[] = "IMAGE=none\nPRELOAD=FILE\nC_FILE=mwt,MWTComponent,again,0,0,0\n";

// A root widget whose skin file is named in the constructor.
class NamedRoot : public TestLabel {
public:
    explicit NamedRoot(const char* skinName) : skinName(skinName) { block = false; }
    void initSkin(MWTComponent* parent, const String* given) override
    {
        // A name handed in wins over the constructor's. The fallback is passed by address, so it
        // has to be a member that lives as long as the widget.
        MWTComponent::initSkin(parent, given ? given : &skinName);
    }
    String skinName;
};

// Gives each test its own app, panel and set of skin files. A test calls load() with the name of a
// file and then examines the root widget that comes back.
class SkinGrammarTest : public SkinAppRuntimeTest {
protected:
    // All skin files are written before the panel exists, so load() may name any of them. Names
    // passed to load() have neither folder nor extension: "grammar" stands for
    // app/skin/grammar.prop.
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        root.write("app/skin/grammar.prop", GRAMMAR);
        root.write("app/skin/bare.prop", BARE);
        root.write("app/skin/loops.prop", LOOPS);
        root.write("app/skin/again.prop", AGAIN);
        root.write("app/skin/oddfont.prop", ODD_FONT);
        root.write("app/skin/oddfont24.prop", ODD_FONT_24);
        app = new MApplication;
        app->registerFactory(&testWidgets, true);
        panel = new SkinRP(app);
        panel->skinFolder = u"skin\\";
    }
    // Takes the widget tree down while the base class's part is still up. A test may delete the
    // widget itself if it also nulls the pointer, since deleting null does nothing.
    void TearDown() override
    {
        delete widget;
        widget = nullptr;
        SkinAppRuntimeTest::TearDown();
    }
    // Setting the root also initialises its skin, so colours, fonts and declarations can be read
    // as soon as this returns. The fixture owns the widget; a test that loads twice must delete
    // the first one before the second call overwrites the pointer.
    MWTComponent* load(const char* skinName)
    {
        widget = new NamedRoot(skinName);
        panel->setRoot(widget);
        return widget;
    }
    // Packs a colour as 0xRRGGBB, so 10, 20, 30 becomes 0x0A141E. Null gives 0xFFFFFFFF, which no
    // packed colour equals because their top byte is 0.
    static uint32_t rgbOf(const Color* c) { return c ? (uint32_t)(c->getRed() << 16 | c->getGreen() << 8 | c->getBlue()) : 0xFFFFFFFF; }
    NamedRoot* widget = nullptr;
};

TEST_F(SkinGrammarTest, TypedEntriesAreParsedOnceWithTrimmedItems)
{
    MWTComponent* w = load("grammar");
    // Lookups leave out the type prefix: SPACED finds R_SPACED, and its blanks and tab must not
    // get into the numbers.
    Rectangle* spaced = w->getSkinRect(String(u"SPACED"));
    ASSERT_NE(nullptr, spaced);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), (std::vector<int>{spaced->x, spaced->y, spaced->width, spaced->height}));
    // The copy belongs to the caller and is deleted below, whereas the rectangle from getSkinRect
    // stays with the skin and must not be.
    Rectangle* copy = w->getSkinRectCopy(String(u"SPACED"));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(spaced, copy);
    EXPECT_TRUE(copy->equals(spaced));
    delete copy;
    EXPECT_EQ(nullptr, w->getSkinRect(String(u"NOTTYPED")));  // only R, F and C are typed
    // An entry without a known type stays plain text under its whole key, "Q_" included.
    EXPECT_TRUE(w->getSkinString(String(u"Q_NOTTYPED"))->equals(u"1,2,3,4"));
    Font* font = w->getSkinFont(String(u"FONT"));
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(font->getName().equals(u"DejaVu Sans"));
    EXPECT_EQ(1, font->getStyle());
    EXPECT_EQ(14, font->getSize());
    // F_FONT without a child's prefix is the root's own font, and the widget holds the same object
    // as the lookup returns.
    EXPECT_EQ(font, w->font);
    // Fonts are shared through the panel's cache.
    EXPECT_EQ(font, panel->getFont(String(u"DejaVu Sans"), 1, 14));
}

TEST_F(SkinGrammarTest, ChildDeclarationsCarryAnchorsLayerAndSlides)
{
    MWTComponent* w = load("grammar");
    struct Row {
        const char* name;
        const char* skin;
        int h, v, layer, slideX, slideY;
    };
    // The last three numbers of a C_ entry are the horizontal anchor, the vertical anchor and the
    // layer. The slides come from separate keys, here KID_AX=1 and KID_AY=2.
    const Row rows[] = {
        {"KID", "#none", 2, 3, -1, 1, 2},
        {"SHORT", "", 0, 0, 0, 0, 0},  // missing items: empty texts and zeros
        {"CLONE", "#clone", 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        ChildSpec* found = nullptr;
        // Checks the parsed declarations in the skin first; the widget made from one of them is
        // checked after the loop.
        for (int i = 0; i < w->skin->children.size(); ++i) {
            ChildSpec* c = static_cast<ChildSpec*>(w->skin->children.elementAt(i));
            if (c->name.equals(String(row.name).c_str()))
                found = c;
        }
        ASSERT_NE(nullptr, found) << row.name;
        EXPECT_TRUE(found->package.equals(u"mwt")) << row.name;
        EXPECT_TRUE(found->className.equals(u"MWTComponent")) << row.name;
        EXPECT_TRUE(found->skinName.equals(String(row.skin).c_str())) << row.name;
        EXPECT_EQ(row.h, found->hAnchor) << row.name;
        EXPECT_EQ(row.v, found->vAnchor) << row.name;
        EXPECT_EQ(row.layer, found->layer) << row.name;
        EXPECT_EQ(row.slideX, found->slideX) << row.name;
        EXPECT_EQ(row.slideY, found->slideY) << row.name;
    }
    // The widget must take over what its declaration says, both from the C_ entry and from the
    // slide keys.
    MWTComponent* kid = w->findCreatedChild(String(u"KID"), true);
    ASSERT_NE(nullptr, kid);
    EXPECT_EQ(2, kid->getHAnchor());
    EXPECT_EQ(3, kid->getVAnchor());
    EXPECT_EQ(-1, kid->getLayer());
    EXPECT_EQ(1, kid->getSlideX());
    EXPECT_EQ(2, kid->getSlideY());
}

TEST_F(SkinGrammarTest, SpecialSkinNamesChooseTheKeyPrefix)
{
    MWTComponent* w = load("grammar");
    struct Row {
        const char* child;
        const char* prefix;
        uint32_t background;
        uint32_t foreground;
    };
    const uint32_t red = 0xFF0000;
    // A child looks up its colours under its prefix: NAMED reads R_PART_BGCOL=0,10,20,30 and gets
    // 0x0A141E. Where no such entry exists it takes the parent's colour, so UPPER has its own
    // foreground on the root's red. The root has no R_FGCOL, hence the black in the other rows.
    const Row rows[] = {
        {"KID", "KID_", 0x0000FF, 0x008000},    // "#none": its own name
        {"SHORT", "SHORT_", red, 0x000000},     // no skin name: as "#none"; colours from the parent
        {"CLONE", "", red, 0x000000},           // "#clone": the parent's prefix
        {"NAMED", "PART_", 0x0A141E, 0x000000}, // "#PART"
        {"UPPER", "UPPER_", red, 0x010203},     // "NONE" in any case is "#none"
    };
    for (const Row& row : rows) {
        MWTComponent* c = w->findCreatedChild(String(row.child), true);
        ASSERT_NE(nullptr, c) << row.child;
        EXPECT_TRUE(c->keyPrefix.equals(String(row.prefix).c_str())) << row.child;
        // These children share the root's skin object and differ only in prefix, so the ownership
        // flag must stay clear in them; a root that loaded its file has it set.
        EXPECT_EQ(w->skin, c->skin) << row.child;
        EXPECT_FALSE(c->flags & MWTComponent::OWNS_SKIN) << row.child;
        EXPECT_EQ(row.background, rgbOf(c->background)) << row.child;
        EXPECT_EQ(row.foreground, rgbOf(c->foreground)) << row.child;
        // Arrow keys move the focus in the parent, so in its children too.
        EXPECT_TRUE(c->hasCursorFocus()) << row.child;
    }
    MWTComponent* kid = w->findChild(String(u"KID"));
    // KID's "FONT" and the root's "KID_FONT" name the same entry, F_KID_FONT, so both must give
    // one Font object. CLONE has no prefix and ends up with the root's font.
    EXPECT_EQ(w->getSkinFont(String(u"KID_FONT")), kid->font);
    EXPECT_EQ(w->font, w->findChild(String(u"CLONE"))->font);
}

TEST_F(SkinGrammarTest, ColourEntriesIgnoreTheirFirstValue)
{
    MWTComponent* w = load("grammar");
    // R_BGCOL is 99,255,0,0: the 99 is dropped and the rest is red, green and blue. Counting from
    // the first value would give 0x63FF00.
    EXPECT_EQ(0xFF0000u, rgbOf(w->background));
    Color* again = w->getSkinColor(String(u"BGCOL"));
    EXPECT_EQ(w->background, again);  // built once, then cached
    EXPECT_EQ(nullptr, w->getSkinColor(String(u"NOPE")));
}

TEST_F(SkinGrammarTest, DefaultsAtTheRootAndTheFallbackFont)
{
    MWTComponent* w = load("bare");
    EXPECT_EQ(0xFFFFFFu, rgbOf(w->background));
    EXPECT_EQ(0x000000u, rgbOf(w->foreground));
    // Without entries of their own, the highlighted and pressed colours are the very object of the
    // foreground, not just an equal one.
    EXPECT_EQ(w->foreground, w->foregroundHighlight);
    EXPECT_EQ(w->foreground, w->foregroundPressed);
    EXPECT_EQ(0x808080u, rgbOf(w->disabledColour));
    ASSERT_NE(nullptr, w->font);
    EXPECT_TRUE(w->font->getName().equals(u"Helvetica"));
    EXPECT_EQ(12, w->font->getSize());
    // No skin text here defines this key, yet it answers with the font the root fell back to.
    EXPECT_EQ(w->font, w->getSkinFont(String(u"#DEFAULTFONT")));
    EXPECT_FALSE(w->hasCursorFocus());
    EXPECT_TRUE((w->flags & MWTComponent::SKIN_INITIALISED) && (w->flags & MWTComponent::OWNS_SKIN));
}

TEST_F(SkinGrammarTest, IntegerTexts)
{
    MWTComponent* w = load("grammar");
    EXPECT_EQ(12, w->getSkinInt(String(u"TWELVE")));
    // An empty value and a missing key give the same result, so a caller cannot tell them apart by
    // the number.
    EXPECT_EQ(MWTComponent::NO_INT, w->getSkinInt(String(u"EMPTY")));
    EXPECT_EQ(MWTComponent::NO_INT, w->getSkinInt(String(u"MISSING")));
    // Set after the failed lookup on purpose: the earlier miss must not be remembered. The sign is
    // part of the number.
    w->setSkinString(String(u"MISSING"), String(u"-3"));
    EXPECT_EQ(-3, w->getSkinInt(String(u"MISSING")));
}

TEST_F(SkinGrammarTest, ArgumentsDecodeUnicodeEscapes)
{
    MWTComponent* w = load("bare");
    struct Row {
        const char16_t* args;
        const char16_t* delimiters;
        std::vector<std::u16string> items;
    };
    // The doubled backslashes put the escape into the argument text as six characters, and
    // decoding must turn them into one. An escape that is cut short or not hexadecimal stays as it
    // was written.
    const Row rows[] = {
        {u"A\\u00e9B", u",", {u"A\u00e9B"}},
        {u" x , y ", u",", {u"x", u"y"}},
        {u"cut\\u00", u",", {u"cut\\u00"}},            // too short: copied unchanged
        {u"\\u0041\\u0042,\\u004", u",", {u"AB", u"\\u004"}},
        {u"a,b~c,d", u",", {u"a,b", u"c,d"}},          // a "~" makes it the delimiter
        {u"\\uZZZZ", u",", {u"\\uZZZZ"}},              // not hexadecimal: copied
    };
    for (const Row& row : rows) {
        String text(row.args);
        // All rows use one widget, so each call has to start a new list, which nextArg() then
        // hands out item by item.
        w->setArgs(&text, row.delimiters);
        for (const std::u16string& want : row.items) {
            const String* got = w->nextArg();
            ASSERT_NE(nullptr, got);
            // A failure prints as many x as the argument text has characters, 8 for the first row,
            // because the UTF-16 text itself does not go into a narrow message.
            EXPECT_EQ(want, std::u16string(got->c_str())) << std::string(text.length(), 'x');
        }
    }
}

TEST_F(SkinGrammarTest, AMissingSkinFileIsLoggedAndTheWidgetKeepsItsDefaults)
{
    MWTComponent* w = load("absent");
    EXPECT_NE(std::string::npos, logText().find("MWTComponent::initSkin() unable to find property file for absent"));
    EXPECT_EQ(0xFFFFFFu, rgbOf(w->background));
    // IMAGE stands in every skin text above, so null here means that no file was read at all.
    EXPECT_EQ(nullptr, w->getSkinString(String(u"IMAGE")));
    EXPECT_EQ(nullptr, w->findCreatedChild(String(u"KID"), true));
}

TEST_F(SkinGrammarTest, AChildDeclaredInsideItselfIsBuiltOnce)
{
    MWTComponent* w = load("loops");
    struct Row {
        const char* path;  // names from the root, "/" between them
        bool exists;
    };
    // Every path that must not exist has its parent listed as existing, so a false result means
    // the last step was refused and not an earlier one. CLONE has no prefix and therefore reads
    // the root's PRELOAD, which gives it a SELF but no second CLONE. FINE/KID shows that ordinary
    // nesting still works.
    const Row rows[] = {
        {"SELF", true},       {"SELF/SELF", false},       {"PING", true},        {"PING/PONG", true},
        {"PING/PONG/PING", false}, {"CLONE", true},       {"CLONE/SELF", true},  {"CLONE/CLONE", false},
        {"FILE", true},       {"FILE/FILE", true},        {"FILE/FILE/FILE", false},
        {"FINE", true},       {"FINE/KID", true},
    };
    for (const Row& row : rows) {
        MWTComponent* at = w;
        std::string path(row.path);
        // Each pass goes one level down and stops at the first name not found. For "PING/PONG", of
        // 9 characters, from is 0, then 5, then 10, which ends the loop.
        for (size_t from = 0; at && from <= path.size();) {
            size_t to = path.find('/', from);
            if (to == std::string::npos)
                to = path.size();
            MWTComponent* next = nullptr;
            // Looks at direct children only, so that each part of the path stands for exactly one
            // level; a child may have no name.
            for (int i = 0; i < at->children.size(); ++i) {
                MWTComponent* c = static_cast<MWTComponent*>(at->children.elementAt(i));
                if (c->name && c->name->equals(String(path.substr(from, to - from).c_str()).c_str()))
                    next = c;
            }
            at = next;
            from = to + 1;
        }
        EXPECT_EQ(row.exists, at != nullptr) << row.path;
    }
    EXPECT_NE(std::string::npos,
              logText().find("MWTComponent::createChildNoInit() error loading component: \"SELF\" would contain itself "
                             "in \"SELF\""));
}

} // namespace

// Fonts and font metrics share the panel's cache: a face name from a skin never finds another font's metrics there,
// nor do the metrics find such a font, whichever was cached first.
TEST_F(SkinGrammarTest, AFontFaceNamedLikeCachedMetricsIsAFontOfItsOwn)
{
    struct Row {
        const char* what;
        const char* skin;
        int size;
        bool metricsFirst;
    };
    // The sizes must match those in the skin files, since the test needs a font and metrics that
    // differ in nothing but the face name.
    const Row rows[] = {
        {"metrics cached first", "oddfont", 23, true},
        {"font cached first", "oddfont24", 24, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Font plain(u"DejaVu Sans", 0, row.size, 0, true);
        // The order is the point of the test: the first row caches the metrics before the skin's
        // font is loaded, the second only afterwards.
        FontMetrics* metrics = row.metricsFirst ? panel->getFontMetrics(plain) : nullptr;
        MWTComponent* w = load(row.skin);
        Font* odd = w->getSkinFont(String(u"ODD"));
        ASSERT_NE(nullptr, odd);
        EXPECT_TRUE(odd->getName().equals(u"METRICS|DejaVu Sans"));
        EXPECT_EQ(row.size, odd->getSize());
        if (!row.metricsFirst)
            metrics = panel->getFontMetrics(plain);
        ASSERT_NE(nullptr, metrics);
        // Compared as Object, the base both share, because the two pointer types differ.
        EXPECT_NE(static_cast<Object*>(odd), static_cast<Object*>(metrics));
        EXPECT_GT(metrics->getHeight(), 0);
        // The metrics must still be found in the cache once the odd font has been stored as well.
        EXPECT_EQ(metrics, panel->getFontMetrics(plain));
        // The next load() overwrites the pointer, and TearDown must not delete the widget a second
        // time.
        delete widget;
        widget = nullptr;
    }
}
