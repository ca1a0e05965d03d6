// test-labels: threads
// The map's numbered images of the client: made from the panel's skin rectangles with the next id, kept and found
// by id, their image changed by skin key (a missing key or object logged and left alone), their text copied, taken
// off the map one by one or all at once; an object made elsewhere kept under its number.
#include <gtest/gtest.h>

#include <string>

#include "mapengine/MapCanvas.h"
#include "peloxmc/MMCImageObject.h"
#include "peloxmc/PeloxMCObjectHandler.h"
#include "PenDialogFixture.h"

namespace {

class PeloxMCObjectHandlerTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin("C_OBJECTHANDLER=com.tarnwell.peloxmc,PeloxMCObjectHandler,#none,0,0,1\nR_OBJECTHANDLER=0,0,1,1\n"
                   "R_PLAIN=0,0,8,8\nR_CHOSEN=8,0,12,12\n");
        openPanel();
        panel->lock();
        handler = dynamic_cast<PeloxMCObjectHandler*>(mapPanel->findCreatedChild(String(u"OBJECTHANDLER"), true));
        panel->unlock();
        ASSERT_NE(nullptr, handler);
    }
    MMCImageObject* make(const char16_t* key, const char16_t* text = u"")
    {
        panel->lock();
        MMCImageObject* made = handler->create(String(key), String(text), 10, 20);
        panel->unlock();
        return made;
    }

    PeloxMCObjectHandler* handler = nullptr;
};

TEST_F(PeloxMCObjectHandlerTest, ObjectsAreNumberedFromZeroAndNextIdAfterThreeIsThree)
{
    const int before = canvasObjects();
    for (int i = 0; i < 3; ++i) {
        MMCImageObject* made = make(u"PLAIN");
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(i, made->number);
        EXPECT_EQ(made, handler->get(i));
        EXPECT_EQ(10, made->x);
        EXPECT_EQ(20, made->y);
        EXPECT_NE(nullptr, made->image);
    }
    EXPECT_EQ(before + 3, canvasObjects()) << "each on the map";
    EXPECT_EQ(3, handler->nextId());
    EXPECT_EQ(4, handler->nextId()) << "counted on";
}

TEST_F(PeloxMCObjectHandlerTest, AMissingImageIsLoggedAndMakesNothing)
{
    EXPECT_EQ(nullptr, make(u"NOWHERE"));
    EXPECT_NE(std::string::npos, logText().find("PeloxMCObjectHandler::create: image not found NOWHERE"));
    EXPECT_EQ(0, handler->count());
}

struct ImageRow {
    const char* name;
    // The object's id is the one made, else one never made.
    bool known;
    const char16_t* key;
    bool changed;
};

class PeloxMCObjectHandlerImageTest : public PeloxMCObjectHandlerTest,
                                      public ::testing::WithParamInterface<ImageRow> {};

// setImage needs both the object and the key's rectangle; a missing one is logged with the key and changes nothing.
TEST_P(PeloxMCObjectHandlerImageTest, TheImageChangesOnlyWithObjectAndRectangle)
{
    const ImageRow& row = GetParam();
    MMCImageObject* made = make(u"PLAIN");
    ASSERT_NE(nullptr, made);
    Image* plain = made->image;
    panel->lock();
    const bool answered = handler->setImage(row.known ? made->number : 77, String(row.key));
    panel->unlock();
    EXPECT_EQ(row.changed, answered);
    EXPECT_EQ(row.changed, made->image != plain);
    const std::string logged = "PeloxMCObjectHandler::setImage rect or object not found ";
    std::string key;
    for (const char16_t* k = row.key; *k; ++k)
        key += static_cast<char>(*k);
    EXPECT_EQ(!row.changed, logText().find(logged + key) != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, PeloxMCObjectHandlerImageTest,
                         ::testing::Values(ImageRow{"ObjectAndRectangle", true, u"CHOSEN", true},
                                           ImageRow{"NoRectangle", true, u"NOWHERE", false},
                                           ImageRow{"NoObject", false, u"CHOSEN", false}),
                         [](const ::testing::TestParamInfo<ImageRow>& info) { return info.param.name; });

TEST_F(PeloxMCObjectHandlerTest, RemoveAllTakesEveryObjectOffTheMapAndTheIdsGoOn)
{
    const int before = canvasObjects();
    make(u"PLAIN");
    make(u"CHOSEN");
    panel->lock();
    handler->removeAll();
    panel->unlock();
    EXPECT_EQ(0, handler->count());
    EXPECT_EQ(nullptr, handler->get(0));
    EXPECT_EQ(before, canvasObjects());
    MMCImageObject* next = make(u"PLAIN");
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(2, next->number) << "ids are never reused";
}

TEST_F(PeloxMCObjectHandlerTest, AnObjectMadeElsewhereIsKeptUnderItsNumber)
{
    MMCImageObject* object = new MMCImageObject;
    object->number = 41;
    object->text = String(u"Elsewhere");
    panel->lock();
    handler->add(object);
    panel->unlock();
    EXPECT_EQ(object, handler->get(41));
    EXPECT_EQ(1, handler->count());
    panel->lock();
    handler->remove(41);
    panel->unlock();
    EXPECT_EQ(nullptr, handler->get(41)) << "removed and deleted as its own";
}

TEST_F(PeloxMCObjectHandlerTest, TheTextIsACopy)
{
    MMCImageObject* made = make(u"PLAIN", u"Harbour");
    ASSERT_NE(nullptr, made);
    String copy = handler->getText(made);
    EXPECT_EQ(u"Harbour", std::u16string(copy.c_str()));
    copy.append(u" Road");
    EXPECT_EQ(u"Harbour", std::u16string(made->text.c_str()));
    EXPECT_EQ(0, handler->getText(nullptr).length());
}

} // namespace
