// Objects by class name: the application context asks its factories in registration order; the widget factory's
// table of suffixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbase/Integer.h"
#include "mutil/UtilContext.h"
#include "mwt/AppContext.h"
#include "mwt/MWTClassFactory.h"
#include "mwt/MWTComponent.h"
#include "mwt/MWTPackage.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// The application services are not used by the chain.
class BareContext : public AppContext {
public:
    Properties* loadProperties(const String&, bool, bool) override { return nullptr; }
    void releaseProperties(Properties*) override {}
    ImageResource* getImage(const String&, const String*, bool, int, int, Request*) override { return nullptr; }
    void releaseImage(ImageResource*) override {}
    String clipboardText(const String*) override { return String(); }
    // Hands the caller's default back, as if no parameter were set.
    const String* getParameter(const String&, const String* d) override { return d; }
    Trigger* getTrigger() override { return nullptr; }
};

// Makes an Integer of its tag for one class name and counts the questions it was asked.
class TagFactory : public ClassFactory {
public:
    TagFactory(const char* name, int tag) : name(name), tag(tag) {}
    // Null means "not mine" and sends the context on to its next factory. A match is a new object
    // that the caller must delete, as tagOf does.
    Object* createInstance(const String& className) override
    {
        // Counted before the name is compared, so a question answered with null counts too.
        ++asked;
        return className.equals(name.c_str()) ? new Integer(tag) : nullptr;
    }
    String name;
    int tag;
    int asked = 0;
};

// UtilContext is created before the widget package and destroyed after it, so it is there for the
// package's whole life.
class ClassFactoryTest : public LoggedRuntimeTest {
protected:
    void startPackages() override
    {
        UtilContext::create();
        MWTPackage::init();
    }
    void stopPackages() override
    {
        MWTPackage::deinit();
        UtilContext::destroy();
    }
    // Asks the whole chain for the class name and returns the tag of the object made, or -1 when
    // every factory passes. Tags must therefore differ from -1, and the static_cast holds only
    // while the factory that answers makes Integers, as TagFactory does.
    int tagOf(const char* className)
    {
        Object* made = context.createInstance(String(className));
        int tag = made ? static_cast<Integer*>(made)->intValue() : -1;
        delete made;
        return tag;
    }
    // Outlives the factories, which are locals of the test bodies registered by address. Each test
    // removes its own before it returns, or the context would be left with pointers to dead
    // objects.
    BareContext context;
};

TEST_F(ClassFactoryTest, TheFirstRegisteredFactoryThatServesANameMakesIt)
{
    // a and b serve the same name with different tags, so the tag returned tells which of them was
    // asked first.
    TagFactory a("x.A", 1), b("x.A", 2), c("x.C", 3);
    EXPECT_EQ(-1, tagOf("x.A"));  // nothing registered
    context.registerFactory(&a, true);
    context.registerFactory(&b, true);
    context.registerFactory(&c, true);
    EXPECT_EQ(1, tagOf("x.A"));
    EXPECT_EQ(0, b.asked);  // the chain stops at the first object
    EXPECT_EQ(3, tagOf("x.C"));
    EXPECT_EQ(-1, tagOf("x.D"));
    context.registerFactory(&a, false);
    // With a gone, b is the first left that serves the name, so its tag 2 comes back.
    EXPECT_EQ(2, tagOf("x.A"));
    context.registerFactory(&c, false);
    context.registerFactory(&c, false);  // not listed: nothing happens
    context.registerFactory(&b, false);
}

TEST_F(ClassFactoryTest, AFactoryRegisteredTwiceIsAskedTwiceUntilRemovedTwice)
{
    TagFactory a("x.A", 1);
    context.registerFactory(&a, true);
    context.registerFactory(&a, true);
    // A name that a does not serve: its null lets the chain reach the second entry. "x.A" would
    // stop at the first.
    tagOf("x.B");
    EXPECT_EQ(2, a.asked);
    context.registerFactory(&a, false);
    tagOf("x.B");
    // Removing takes out one entry only: 2 questions before, plus 1 from the entry left.
    EXPECT_EQ(3, a.asked);
    context.registerFactory(&a, false);
    tagOf("x.B");
    EXPECT_EQ(3, a.asked);
}

TEST_F(ClassFactoryTest, NamesOutsideTheWidgetPrefixPassOnToTheNextFactory)
{
    MWTClassFactory widgets;
    TagFactory other("com.tarnwell.pelox.Panel", 7);
    // Registered first, so the 7 from the second factory shows that this one answered null.
    context.registerFactory(&widgets, true);
    context.registerFactory(&other, true);
    EXPECT_EQ(7, tagOf("com.tarnwell.pelox.Panel"));
    EXPECT_EQ(1, other.asked);
    context.registerFactory(&other, false);
    context.registerFactory(&widgets, false);
}

TEST_F(ClassFactoryTest, WidgetFactoryMatchesWholeLastNameComponents)
{
    MWTClassFactory widgets;
    struct Row {
        const char* name;
        bool widget;
        // The class id the made widget answers, 0: only the widget base's.
        int classId;
    };
    // Widget classes of later packages are not in this build; their rows answer null, never another class.
    const Row rows[] = {
        {"com.tarnwell.mwt.MWTComponent", true, 0},
        {"com.tarnwell.mwt.sub.MWTComponent", true, 0},
        {"com.tarnwell.mwt.MyMWTComponent", false, 0},
        {"com.tarnwell.mwtx.MWTComponent", false, 0},
        {"org.com.tarnwell.mwt.MWTComponent", false, 0},
        {"com.tarnwell.mwt.Button", true, 611},
        {"com.tarnwell.mwt.LIButton", true, 614},
        {"com.tarnwell.mwt.Label", true, 612},
        {"com.tarnwell.mwt.List", true, 615},
        {"com.tarnwell.mwt.Scrollbar", true, 619},
        {"com.tarnwell.mwt.ScrollPane", true, 620},
        {"com.tarnwell.mwt.TablePanel", true, 624},
        {"com.tarnwell.mwt.MenuAccelerator", true, 617},
        {"com.tarnwell.mwt.Menu", true, 616},
        {"com.tarnwell.mwt.Slider", true, 621},
        {"com.tarnwell.mwt.MsgBox", true, 618},
        {"com.tarnwell.mwt.TextField", true, 0},
        {"com.tarnwell.mwt.TreeCell", true, 627},
        {"com.tarnwell.mwt.AWTPeer", true, 630},
        {"com.tarnwell.mwt.MyAWTPeer", true, 630},
        {"com.tarnwell.mwt.", false, 0},
    };
    // The factory is asked directly, without the context. "LIButton" also ends in "Button", so its
    // id 614 against 611 shows that the longer name wins.
    for (const Row& row : rows) {
        Object* made = widgets.createInstance(String(row.name));
        EXPECT_EQ(row.widget, made != nullptr) << row.name;
        if (made) {
            EXPECT_TRUE(made->instanceof(602)) << row.name;
            if (row.classId) {
                EXPECT_TRUE(made->instanceof(row.classId)) << row.name;
            }
            // instanceof goes by class ids; the cast checks the C++ type as well.
            EXPECT_NE(nullptr, dynamic_cast<MWTComponent*>(made));
        }
        delete made;
    }
}

TEST_F(ClassFactoryTest, PackageObjectLivesInSlotSevenWithoutAFactory)
{
    ASSERT_NE(nullptr, MWTPackage::getInstance());
    EXPECT_EQ(nullptr, MWTPackage::getInstance()->factory);
    EXPECT_TRUE(MWTPackage::getVersion().equals(u"5.1.0.0"));
    MWTPackage::deinit();
    EXPECT_EQ(nullptr, MWTPackage::getInstance());
    // Started again because stopPackages shuts the package down once more after the test.
    MWTPackage::init();
}

} // namespace
