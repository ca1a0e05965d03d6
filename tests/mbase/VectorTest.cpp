// Vector: growth rule, insertion and removal, deletion only when asked, and the index checks.
#include "ContainerTestObjects.h"

#include "mbase/ClassIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// n must not be 0, which would give a null pointer; the factor 16 keeps the fake addresses apart
// and aligned.
Object* fake(MUWORD n)
{
    // Distinct non-null pointers that are never dereferenced.
    return reinterpret_cast<Object*>(n * 16);
}

// When element n does not fit, the capacity becomes the larger of n + 10 and n * 1.3, cut to a
// whole number. Element 34 gives 44 either way; element 45 gives 58 (58.5) over 55, so the next
// growth comes at 59. The last step expects 493 although 380 * 1.3 is 494: the factor lies just
// below 1.3, as a single-precision 1.3 does.
TEST(VectorTest, GrowsToLargerOfPlusTenAndTimesOnePointThree)
{
    // (element count that triggers the growth, capacity after it)
    const std::vector<std::pair<int, int>> steps = {
        {1, 11}, {12, 22}, {23, 33}, {34, 44}, {45, 58}, {59, 76}, {77, 100},
        {101, 131}, {132, 171}, {172, 223}, {224, 291}, {292, 379}, {380, 493}};
    VectorProbe v(0);
    // A capacity of 0 allocates no array at all until the first element arrives.
    EXPECT_EQ(nullptr, v.array());
    EXPECT_EQ(0, v.slots());
    size_t next = 0;
    for (int n = 1; n <= 493; n++) {
        int before = v.slots();
        v.addElement(fake(n));
        if (next < steps.size() && steps[next].first == n) {
            EXPECT_EQ(steps[next].second, v.slots()) << "after element " << n;
            next++;
        } else {
            EXPECT_EQ(before, v.slots()) << "no growth expected at element " << n;
        }
    }
    // Shows that no listed growth step was passed over by the loop.
    EXPECT_EQ(steps.size(), next);
    for (int n = 1; n <= 493; n++)
        ASSERT_EQ(fake(n), v.elementAt(n - 1));
}

TEST(VectorTest, InitialCapacityAndExplicitGrowth)
{
    VectorProbe v(5);
    EXPECT_EQ(5, v.slots());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(nullptr, v.array()[i]);
    v.addElement(fake(1));
    v.ensureCapacity(3); // below the capacity: nothing
    EXPECT_EQ(5, v.slots());
    Object** before = v.array();
    v.ensureCapacity(5); // equal: a fresh array all the same
    EXPECT_EQ(5, v.slots());
    // A pointer taken from array() must not be kept across ensureCapacity, even when the capacity
    // stays the same.
    EXPECT_NE(before, v.array());
    EXPECT_EQ(fake(1), v.elementAt(0));
    v.ensureCapacity(40);
    EXPECT_EQ(40, v.slots());
    // Slots gained by growth start as null, like those of the initial array.
    EXPECT_EQ(nullptr, v.array()[39]);
    EXPECT_EQ(fake(1), v.elementAt(0));
}

TEST(VectorTest, GrowthFactorIsSettable)
{
    VectorProbe v(0);
    // The first growth still gives 11, because 1 + 10 beats 1 * 2, so the twelfth element is the
    // next that does not fit.
    v.setGrowthFactor(2.0);
    for (int n = 1; n <= 12; n++)
        v.addElement(fake(n));
    EXPECT_EQ(24, v.slots()); // 12 * 2 beats 12 + 10
}

TEST(VectorTest, AnswersItsClassIdThenObjects)
{
    Vector v(0);
    EXPECT_TRUE(v.instanceof(OID_VECTOR));
    EXPECT_TRUE(v.instanceof(OID_OBJECT));
    EXPECT_FALSE(v.instanceof(OID_HASHTABLE));
}

TEST(VectorTest, QueriesOnEmptyAndFilledVector)
{
    Vector v(0);
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(0, v.size());
    // The end accessors answer null on an empty vector, whereas elementAt aborts on a bad index
    // (see IndexChecks).
    EXPECT_EQ(nullptr, v.firstElement());
    EXPECT_EQ(nullptr, v.lastElement());
    EXPECT_EQ(-1, v.lastIndexOf(fake(1)));
    EXPECT_FALSE(v.contains(fake(1)));

    v.addElement(fake(1));
    v.addElement(fake(2));
    v.addElement(fake(1));
    EXPECT_FALSE(v.isEmpty());
    EXPECT_EQ(3, v.size());
    EXPECT_EQ(fake(1), v.firstElement());
    EXPECT_EQ(fake(1), v.lastElement());
    // The search runs from the back: fake(1) sits at 0 and 2, and 2 is the answer.
    EXPECT_EQ(2, v.lastIndexOf(fake(1)));
    EXPECT_EQ(1, v.lastIndexOf(fake(2)));
    EXPECT_TRUE(v.contains(fake(2)));
    EXPECT_EQ(fake(2), v[1]);
}

TEST(VectorTest, InsertAtFrontMiddleAndEnd)
{
    Vector v(0);
    // The contents go from [2] to [1,2], then [1,2,4], where index 2 equals the count and so
    // appends, then [1,2,3,4] as the 4 moves up.
    v.insertElementAt(fake(2), 0);
    v.insertElementAt(fake(1), 0);
    v.insertElementAt(fake(4), 2);
    v.insertElementAt(fake(3), 2);
    ASSERT_EQ(4, v.size());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(fake(i + 1), v.elementAt(i));
}

TEST(VectorTest, SetElementBeyondEndFillsWithNull)
{
    VectorProbe v(0);
    Object* o = fake(7);
    // Setting at 5 in an empty vector raises the count to 6 and leaves null in the five slots
    // before it.
    v.setElementAt(o, 5);
    EXPECT_EQ(6, v.size());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(nullptr, v.elementAt(i));
    EXPECT_EQ(o, v.elementAt(5));
    // An index below the count replaces the element and leaves the count alone.
    v.setElementAt(fake(8), 2);
    EXPECT_EQ(6, v.size());
    EXPECT_EQ(fake(8), v.elementAt(2));
}

TEST(VectorTest, SetElementBeyondEndAfterRemovalsHandsBackNoDeletedElement)
{
    int deaths = 0;
    Vector v(0);
    for (int i = 0; i < 3; i++)
        v.addElement(new CountedObject(&deaths));
    v.removeAllElements(true);
    ASSERT_EQ(3, deaths);
    auto* last = new CountedObject(&deaths);
    // Index 2 skips slots 0 and 1, which held elements that are now deleted; they must be set to
    // null as the count passes over them.
    v.setElementAt(last, 2);
    ASSERT_EQ(3, v.size());
    EXPECT_EQ(nullptr, v.elementAt(0));
    EXPECT_EQ(nullptr, v.elementAt(1));
    EXPECT_EQ(static_cast<Object*>(last), v.elementAt(2));
    // With the deleted elements still in the slots this would delete them a second time.
    v.removeAllElements(true);
    // Three deaths from the first removal plus one for the new last element; the two nulls add
    // nothing.
    EXPECT_EQ(4, deaths);
}

TEST(VectorTest, RemoveAtDeletesWhenToldAndKeepsTheStaleSlot)
{
    int deaths = 0;
    VectorProbe v(0);
    auto* o = new CountedObject(&deaths);
    v.addElement(o);
    v.removeElementAt(0, true);
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(0, v.size());
    // The vacated slot keeps the old pointer value; it is not cleared.
    EXPECT_EQ(static_cast<Object*>(o), v.array()[0]);
}

TEST(VectorTest, RemoveElementTakesTheLaterOccurrence)
{
    VectorProbe v(0);
    v.addElement(fake(1));
    v.addElement(fake(2));
    v.addElement(fake(1));
    v.addElement(fake(3));
    // The match is found from the back, so [1,2,1,3] becomes [1,2,3]; removing from the front
    // would leave [2,1,3].
    EXPECT_TRUE(v.removeElement(fake(1), false));
    ASSERT_EQ(3, v.size());
    EXPECT_EQ(fake(1), v.elementAt(0));
    EXPECT_EQ(fake(2), v.elementAt(1));
    EXPECT_EQ(fake(3), v.elementAt(2));
    EXPECT_FALSE(v.removeElement(fake(9), false));
    EXPECT_EQ(3, v.size());
}

TEST(VectorTest, RemoveRangeDeletesOnlyTheRangeAndNullsAreSkipped)
{
    int deaths = 0;
    Vector v(0);
    auto* keep1 = new CountedObject(&deaths);
    auto* keep2 = new CountedObject(&deaths);
    v.addElement(keep1);
    v.addElement(new CountedObject(&deaths));
    v.addElement(nullptr);
    v.addElement(new CountedObject(&deaths));
    v.addElement(keep2);
    // Both ends are included: indexes 1 to 3 hold an object, a null and an object, so three slots
    // go but only two deaths are counted.
    v.removeRange(1, 3, true);
    EXPECT_EQ(2, deaths);
    ASSERT_EQ(2, v.size());
    EXPECT_EQ(keep1, v.elementAt(0));
    EXPECT_EQ(keep2, v.elementAt(1));
    v.removeAllElements(true);
    EXPECT_EQ(4, deaths);
    EXPECT_TRUE(v.isEmpty());
}

TEST(VectorTest, RemoveWithoutDeleteLeavesElementsAlive)
{
    int deaths = 0;
    // These live on the stack and outlast the vector, so the vector must not delete them. Their
    // own destructors run only after the count is read.
    CountedObject a(&deaths), b(&deaths);
    {
        Vector v(2);
        v.addElement(&a);
        v.addElement(&b);
        v.removeAllElements(false);
        EXPECT_TRUE(v.isEmpty());
        v.removeAllElements(false); // empty: nothing to do
        v.addElement(&a);
    } // the destructor never deletes elements
    EXPECT_EQ(0, deaths);
}

TEST(VectorTest, ReversedRangeRemovesNothing)
{
    Vector v(0);
    v.addElement(fake(1));
    // The check compares only the upper end with the count, so from = 1 passes with one element,
    // and the range then holds nothing to remove.
    v.removeRange(1, 0, false);
    EXPECT_EQ(1, v.size());
}

using VectorDeathTest = ::testing::Test;

// Each EXPECT_DEATH runs its statement in a child process, so v still holds one element for the
// next check. setElementAt checks only the lower bound, because an index past the end grows the
// vector.
TEST(VectorDeathTest, IndexChecks)
{
    Vector v(0);
    v.addElement(fake(1));
    EXPECT_DEATH(v.elementAt(1), "idx>=0 && idx < fillSize");
    EXPECT_DEATH(v.elementAt(-1), "idx>=0 && idx < fillSize");
    EXPECT_DEATH(v[1], "idx>=0 && idx < fillSize");
    EXPECT_DEATH(v.removeElementAt(1, false), "idx>=0 && idx < fillSize");
    EXPECT_DEATH(v.setElementAt(fake(2), -1), "idx>=0");
}

TEST(VectorDeathTest, ShrinkBelowCountFails)
{
    Vector v(0);
    // The capacity is 11 after these five, so the request for 4 is below both the capacity and the
    // count.
    for (int n = 1; n <= 5; n++)
        v.addElement(fake(n));
    // A positive request below the capacity is ignored before the check; 0 reaches it.
    v.ensureCapacity(4);
    EXPECT_EQ(5, v.size());
    EXPECT_DEATH(v.ensureCapacity(0), "newSize>=fillSize");
}

TEST(VectorDeathTest, InsertPastTheEndIsRefused)
{
    // Callers never insert beyond the count; refusing it keeps every write inside the array.
    Vector v(0);
    // With a count of 0, index 0 would append, so 1 is the first index refused. Even
    // removeRange(0, 0) fails on an empty vector, as its upper end must name an existing element.
    EXPECT_DEATH(v.insertElementAt(fake(1), 1), "idx>=0 && idx <= fillSize");
    EXPECT_DEATH(v.insertElementAt(fake(1), -1), "idx>=0 && idx <= fillSize");
    EXPECT_DEATH(v.removeRange(0, 0, false), "from>=0 && to < fillSize");
}

} // namespace
