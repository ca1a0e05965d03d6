// Event: constructors, the ids consumed from construction on, consume and translate.
#include <gtest/gtest.h>

#include "mawt/Event.h"

namespace {

TEST(EventTest, IdsConsumedFromConstructionOn)
{
    // These ids are scattered among ordinary ones: 201 and 203 count as consumed, while 202
    // between them does not.
    for (int id : {201, 203, 204, 205, 601, 604, 607, 701, 702, 1001})
        EXPECT_TRUE(Event(nullptr, id, nullptr).isConsumed()) << id;
    for (int id : {200, 202, 206, 400, 401, 402, 501, 600, 608, 703, 1000, 1004})
        EXPECT_FALSE(Event(nullptr, id, nullptr).isConsumed()) << id;
}

TEST(EventTest, ConsumeMarksOnlyKeyEvents)
{
    Event key(nullptr, 5, 401, 0, 0, 65, 65, 0);
    key.consume();
    EXPECT_TRUE(key.isConsumed());
    Event stylus(nullptr, 5, 501, 3, 4, 0, 0, 0);
    // Consuming a stylus event has no effect, so a handler cannot rely on it to mark such an event
    // as done.
    stylus.consume();
    EXPECT_FALSE(stylus.isConsumed());
}

TEST(EventTest, ConstructorsFillTheFieldsTheyNameAndClearTheRest)
{
    // In this short form the last two numbers land in x and y, here the new width and height.
    Event resize(nullptr, 0, 206, 320, 240);
    EXPECT_EQ(320, resize.x);
    EXPECT_EQ(240, resize.y);
    EXPECT_EQ(0, resize.key);
    EXPECT_EQ(0, resize.clickCount);
    EXPECT_EQ(nullptr, resize.arg);
    EXPECT_EQ(nullptr, resize.reserved);
    Event key(nullptr, 77, 401, 0, 0, 37, 1006, Event::SHIFT_MASK | Event::META_MASK);
    EXPECT_EQ(77, key.when);
    EXPECT_TRUE(key.isShiftDown());
    EXPECT_FALSE(key.isControlDown());
    EXPECT_TRUE(key.isMetaDown());
    // The offsets are added, so from (0, 0) the event moves to (10, -4).
    key.translate(10, -4);
    EXPECT_EQ(10, key.x);
    EXPECT_EQ(-4, key.y);
}

} // namespace
