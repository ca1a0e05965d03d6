// ChunkVector: slot arrays from an arena, the same growth rule, and elements destroyed in place when pooled.
#include "ContainerTestObjects.h"

#include "mbase/ChunkAllocator.h"
#include "mbase/ClassIds.h"

#include <gtest/gtest.h>

#include <new>

namespace {

Object* fake(MUWORD n)
{
    // Times 16 gives distinct, pointer-aligned values, non-null from n = 1. No object lives there,
    // so a vector holding them must not be told to delete its elements.
    return reinterpret_cast<Object*>(n * 16);
}

TEST(ChunkVectorTest, ArraysComeFromThePoolAndGrowByTheSameRule)
{
    ChunkAllocator pool(4096);
    ChunkVectorProbe v(&pool, 0);
    EXPECT_EQ(0u, pool.getObtained());
    // The expected values fit max(n + 10, n * 1.3) rounded down, where n is the count that no
    // longer fits: element 12 gives 22 slots, element 45 gives 58, element 101 gives 131.
    const int capacities[] = {11, 22, 33, 44, 58, 76, 100, 131};
    int step = 0;
    for (int n = 1; n <= 131; n++) {
        int before = v.slots();
        v.addElement(fake(n));
        if (v.slots() != before) {
            ASSERT_EQ(capacities[step++], v.slots()) << "element " << n;
        }
    }
    // The check in the loop runs only when the capacity changes, so this count is what catches a
    // growth that did not happen.
    EXPECT_EQ(8, step);
    EXPECT_GT(pool.getObtained(), 0u);
    // Natural pointer alignment.
    EXPECT_EQ(0u, reinterpret_cast<MUWORD>(v.array()) % alignof(Object*));
    for (int n = 1; n <= 131; n++)
        ASSERT_EQ(fake(n), v.elementAt(n - 1));
}

TEST(ChunkVectorTest, SetElementBeyondEndAfterRemovalsHandsBackNoDeletedElement)
{
    int deaths = 0;
    ChunkAllocator pool(4096);
    ChunkVector v(&pool, 0);
    for (int i = 0; i < 3; i++)
        v.addElement(new CountedObject(&deaths));
    v.removeAllElements(true);
    ASSERT_EQ(3, deaths);
    // Index 2 of an emptied vector brings slots 0 and 1 back into use. If they still held the
    // deleted pointers, the next removeAllElements(true) would delete those objects twice.
    v.setElementAt(new CountedObject(&deaths), 2);
    EXPECT_EQ(nullptr, v.elementAt(0));
    EXPECT_EQ(nullptr, v.elementAt(1));
    v.removeAllElements(true);
    EXPECT_EQ(4, deaths);
}

TEST(ChunkVectorTest, InitialCapacityIsTakenFromThePool)
{
    ChunkAllocator pool(4096);
    ChunkVectorProbe v(&pool, 20);
    EXPECT_EQ(20, v.slots());
    // A whole chunk is obtained although 20 pointers need only 160 bytes at 64 bits.
    EXPECT_EQ(4096u, pool.getObtained());
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(nullptr, v.array()[i]);
}

TEST(ChunkVectorTest, AnswersTheVectorClassId)
{
    ChunkAllocator pool(4096);
    ChunkVector v(&pool, 0);
    EXPECT_TRUE(v.instanceof(OID_VECTOR));
    EXPECT_TRUE(v.instanceof(OID_OBJECT));
}

TEST(ChunkVectorTest, HeapElementsAreDeletedWhenTold)
{
    int deaths = 0;
    ChunkAllocator pool(4096);
    ChunkVector v(&pool, 4);
    v.addElement(new CountedObject(&deaths));
    v.addElement(new CountedObject(&deaths));
    v.removeAllElements(true);
    EXPECT_EQ(2, deaths);
}

TEST(ChunkVectorTest, PooledElementsAreDestroyedInPlace)
{
    // Deleting these would hand arena memory to free(); the sanitizer would stop the test.
    int deaths = 0;
    ChunkAllocator pool(4096);
    ChunkVector v(&pool, 4);
    // Has to be set before anything is removed with deletion, since the elements below are built
    // inside the arena.
    v.setElementsInPool(true);
    for (int i = 0; i < 3; i++)
        v.addElement(new (pool, 8) CountedObject(&deaths));
    // Removal with deletion has to pass over a null element: the last call below meets two objects
    // and this null, and the count rises from 1 to 3.
    v.addElement(nullptr);
    v.removeElementAt(1, true);
    EXPECT_EQ(1, deaths);
    v.removeAllElements(true);
    EXPECT_EQ(3, deaths);
    EXPECT_TRUE(v.isEmpty());
}

TEST(ChunkVectorTest, DestructorReleasesNothing)
{
    ChunkAllocator pool(4096);
    size_t obtained;
    {
        ChunkVector v(&pool, 100);
        obtained = pool.getObtained();
    }
    // Still owned by the pool, which frees it as a whole.
    EXPECT_EQ(obtained, pool.getObtained());
}

using ChunkVectorDeathTest = ::testing::Test;

TEST(ChunkVectorDeathTest, ShrinkBelowCountFails)
{
    ChunkAllocator pool(4096);
    ChunkVector v(&pool, 0);
    v.addElement(fake(1));
    v.addElement(fake(2));
    // The vector holds two elements, so a capacity of 0 would cut them off.
    EXPECT_DEATH(v.ensureCapacity(0), "newSize>=fillSize");
}

} // namespace
