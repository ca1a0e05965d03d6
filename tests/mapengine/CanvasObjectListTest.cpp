// CanvasObjectList: the order of each level's objects, removal by object and by painter, and changes made while a
// level is visited.
#include "mapengine/CanvasObjectList.h"

#include <gtest/gtest.h>

#include <vector>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapObjectPainter.h"

namespace {

// Does nothing when called; the tests use only the address of an instance, to tell one painter's
// objects from another's.
class NoPainter : public MapObjectPainter {
public:
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject*, int, MapTransform*, int, int, int) override { return false; }
};

// Collects a level's objects in the order visited. The callback returns true each time so that the
// visit goes on to the end.
std::vector<CanvasObject*> at(const CanvasObjectList& list, int level, bool backwards = false)
{
    std::vector<CanvasObject*> seen;
    list.visit(level, backwards, [&](CanvasObject* o) {
        seen.push_back(o);
        return true;
    });
    return seen;
}

TEST(CanvasObjectListTest, EachLevelKeepsTheOrderEntered)
{
    CanvasObjectList list;
    CanvasObject a, b, c;
    list.add(7, &a);
    list.add(3, &b);
    list.add(7, &c);
    // The same object may stand in several levels, each with its own order: a is first in level 7
    // but second in level 3.
    list.add(3, &a);
    EXPECT_EQ((std::vector<CanvasObject*>{&a, &c}), at(list, 7));
    EXPECT_EQ((std::vector<CanvasObject*>{&c, &a}), at(list, 7, true));
    EXPECT_EQ((std::vector<CanvasObject*>{&b, &a}), at(list, 3));
    EXPECT_TRUE(at(list, 5).empty());
    const auto all = list.entries();
    ASSERT_EQ(4u, all.size());
    // Entries come out by ascending level although 7 was filled first.
    EXPECT_EQ(3, all[0].level);
    EXPECT_EQ(7, all[3].level);
    // Size counts entries, not objects: three objects make four entries.
    EXPECT_EQ(4, list.size());
    EXPECT_EQ(2, list.count(7));
}

// Objects removed one by one in any order leave the others in their order, also across the compaction of a level.
TEST(CanvasObjectListTest, RemovalKeepsTheRestInOrder)
{
    CanvasObjectList list;
    std::vector<CanvasObject> objects(200);
    for (auto& o : objects) {
        list.add(10, &o);
        list.add(20, &o);
    }
    // Removes 67 of the 200 objects, each with a single call that takes it out of both levels.
    // That leaves 133 per level, 266 entries in all.
    for (size_t i = 0; i < objects.size(); i += 3)
        list.remove(&objects[i]);
    list.remove(&objects[0]); // gone already: nothing
    std::vector<CanvasObject*> kept;
    for (size_t i = 0; i < objects.size(); i++)
        if (i % 3 != 0)
            kept.push_back(&objects[i]);
    EXPECT_EQ(kept, at(list, 10));
    EXPECT_EQ(kept, at(list, 20));
    EXPECT_EQ(int(2 * kept.size()), list.size());
    for (CanvasObject* o : kept)
        list.remove(o);
    EXPECT_EQ(0, list.size());
    EXPECT_TRUE(list.entries().empty());
    // A level emptied by removals must accept objects again, including one it held before, and
    // show nothing left over from earlier.
    list.add(10, &objects[5]);
    EXPECT_EQ((std::vector<CanvasObject*>{&objects[5]}), at(list, 10));
}

TEST(CanvasObjectListTest, RemovalByPainterTakesEveryEntryOfItsObjects)
{
    CanvasObjectList list;
    NoPainter mine, other;
    CanvasObject a, b, c;
    a.painter = c.painter = &mine;
    b.painter = &other;
    for (CanvasObject* o : {&a, &b, &c}) {
        list.add(0, o);
        list.add(30, o);
    }
    // Six entries stand in two levels; the four of a and c go, and b stays in both.
    list.removePaintedBy(&mine);
    EXPECT_EQ((std::vector<CanvasObject*>{&b}), at(list, 0));
    EXPECT_EQ((std::vector<CanvasObject*>{&b}), at(list, 30));
    list.clear();
    EXPECT_EQ(0, list.size());
    EXPECT_TRUE(at(list, 30).empty());
}

// A hit callback may remove or add objects while their level is being visited.
TEST(CanvasObjectListTest, ChangesDuringAVisitAreSafe)
{
    CanvasObjectList list;
    std::vector<CanvasObject> objects(40);
    for (auto& o : objects)
        list.add(1, &o);
    CanvasObject late;
    int visited = 0;
    // The first call removes the 20 objects at odd indexes and appends late 100 times. The visit
    // then passes over the removed ones and stops short of the added ones: objects[0] and the 19
    // other even ones make 20 calls.
    list.visit(1, false, [&](CanvasObject* o) {
        visited++;
        if (o == &objects[0]) {
            for (size_t i = 1; i < objects.size(); i += 2)
                list.remove(&objects[i]);
            for (int i = 0; i < 100; i++)
                list.add(1, &late);
        }
        return true;
    });
    EXPECT_EQ(20, visited);
    // 20 remaining objects plus 100 entries of late; adding the same object again to a level makes
    // a further entry.
    EXPECT_EQ(120, list.count(1));
    visited = 0;
    list.visit(1, true, [&](CanvasObject*) {
        // Clearing the list ends the visit after this call, even though the callback returns true
        // and 119 entries were still to come.
        list.clear();
        visited++;
        return true;
    });
    EXPECT_EQ(1, visited);
    EXPECT_EQ(0, list.size());
}

} // namespace
