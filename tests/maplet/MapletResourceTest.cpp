// test-labels: threads
// Resource images through the maplet: one background load per image, the result kept in the application's
// table, failures remembered, and loads that finish after the maplet has gone.
#include "MapletFixture.h"

#include "mbase/ClassIds.h"
#include "mutil/MImageLib.h"
#include "mutil/Request.h"

using namespace mapletfixture;

namespace {

class MapletResourceTest : public MapletTest {
protected:
    void SetUp() override
    {
        MapletTest::SetUp();
        gate.close();
        app->setResourceSource(new GatedSource(skinImage(), gate));
        makeMaplet();
        show(viewAt(SPOT_X, SPOT_Y));
    }
    void TearDown() override
    {
        gate.release();
        MapletTest::TearDown();
    }
    Object* entryOf(const char16_t* key)
    {
        String k(key);
        app->resourceLock.lock();
        Object* e = app->resources.get(&k);
        app->resourceLock.unlock();
        return e;
    }
    // Lets the load of the request under key run and waits until everyone it reports to has heard of it.
    void finishLoad(const char16_t* key)
    {
        Object* pending = entryOf(key);
        ASSERT_NE(pending, nullptr);
        ASSERT_TRUE(pending->instanceof(OID_MREQUEST));
        Request* request = static_cast<Request*>(pending);
        request->addRef();
        gate.release();
        ASSERT_TRUE(request->waitProcessed(20000));
        // The loader reports while it holds the table's lock.
        app->resourceLock.lock();
        app->resourceLock.unlock();
        request->release();
    }
    Gate gate;
};

TEST_F(MapletResourceTest, TwoCallsBeforeTheLoadEndsStartOneRequest)
{
    String name(u"skin\\panel");
    EXPECT_EQ(maplet->getResourceImage(name, nullptr, true, 0, 3), nullptr);
    EXPECT_EQ(maplet->getResourceImage(name, nullptr, true, 0, 3), nullptr);
    EXPECT_EQ(app->calls, 1);
    // The key: "#PT", the name, no suffix, withVariant and reserved in decimal.
    Object* pending = entryOf(u"#PTskin\\panel10");
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->instanceof(OID_MREQUEST));
}

TEST_F(MapletResourceTest, ALoadedImageIsKeptAndTheCanvasRepaints)
{
    String name(u"skin\\panel");
    String suffix(u".gif");
    ASSERT_EQ(maplet->getResourceImage(name, &suffix, false, 3, 3), nullptr);
    size_t before = repaints->count(25);
    finishLoad(u"#PTskin\\panel.gif03");
    {
        std::unique_lock<std::mutex> hold(repaints->mutex);
        EXPECT_TRUE(repaints->changed.wait_for(hold, std::chrono::seconds(20), [&] {
            size_t n = 0;
            for (auto& c : repaints->calls)
                n += c[0] == 25;
            return n > before;
        }));
    }
    MImageLib* image = maplet->getResourceImage(name, &suffix, false, 3, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->instanceof(OID_MIMAGELIB));
    EXPECT_EQ(image, entryOf(u"#PTskin\\panel.gif03"));
    EXPECT_EQ(app->calls, 1);
    // The request is gone from the table with its load.
    app->resourceLock.lock();
    int entries = app->resources.size();
    app->resourceLock.unlock();
    EXPECT_EQ(entries, 1);
}

TEST_F(MapletResourceTest, AMissingImageIsRememberedAndNeverAskedForAgain)
{
    String name(u"skin\\missing");
    ASSERT_EQ(maplet->getResourceImage(name, nullptr, false, 0, 1), nullptr);
    finishLoad(u"#PTskin\\missing00");
    Object* failed = entryOf(u"#PTskin\\missing00");
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(failed->instanceof(OID_STRING));
    EXPECT_EQ(chars16(*static_cast<String*>(failed)), u"Resource not found");
    EXPECT_EQ(maplet->getResourceImage(name, nullptr, false, 0, 1), nullptr);
    EXPECT_EQ(app->calls, 1);
}

TEST_F(MapletResourceTest, AMapletWithoutApplicationHasNoImages)
{
    Maplet bare(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.getResourceImage(String(u"skin\\panel"), nullptr, false, 0, 3), nullptr);
    EXPECT_EQ(app->calls, 0);
}

TEST_F(MapletResourceTest, KeysDifferByEveryPartOfTheCall)
{
    String name(u"skin\\panel");
    String suffix(u".gif");
    maplet->getResourceImage(name, nullptr, false, 0, 3);
    maplet->getResourceImage(name, &suffix, false, 0, 3);
    maplet->getResourceImage(name, nullptr, true, 0, 3);
    maplet->getResourceImage(name, nullptr, false, 12, 3);
    EXPECT_EQ(app->calls, 4);
    for (const char16_t* key : {u"#PTskin\\panel00", u"#PTskin\\panel.gif00", u"#PTskin\\panel10",
                                u"#PTskin\\panel012"})
        EXPECT_NE(entryOf(key), nullptr) << chars16(String(key)).size();
}

TEST_F(MapletResourceTest, OneImageUnderSeveralKeysLeavesTheTableWithTheMaplet)
{
    // The application loads the name once, whatever the suffix, and hands the same image to every request.
    String name(u"skin\\panel");
    String suffix(u".gif");
    maplet->getResourceImage(name, nullptr, false, 0, 3);
    maplet->getResourceImage(name, &suffix, false, 0, 3);
    finishLoad(u"#PTskin\\panel00");
    MImageLib* first = maplet->getResourceImage(name, nullptr, false, 0, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(maplet->getResourceImage(name, &suffix, false, 0, 3), first);
    delete maplet;
    maplet = nullptr;
    EXPECT_EQ(entryOf(u"#PTskin\\panel00"), nullptr);
    EXPECT_EQ(entryOf(u"#PTskin\\panel.gif00"), nullptr);
    // The application's own ending finds nothing of the maplet's left to free.
    dropPanel();
    delete app;
    app = nullptr;
}

TEST_F(MapletResourceTest, ALoadThatEndsAfterTheMapletHasGoneFindsNobodyToReportTo)
{
    String name(u"skin\\panel");
    ASSERT_EQ(maplet->getResourceImage(name, nullptr, false, 0, 3), nullptr);
    ASSERT_TRUE(gate.waitArrived(1));
    delete maplet;
    maplet = nullptr;
    // The maplet's entries left the table with it.
    EXPECT_EQ(entryOf(u"#PTskin\\panel00"), nullptr);
    gate.release();
    // The application waits for its loader and empties its table; nothing may reach the maplet meanwhile.
    dropPanel();
    delete app;
    app = nullptr;
}

}  // namespace
