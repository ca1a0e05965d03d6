// ChunkHashtable: buckets and entries from an arena, pooled keys and values destroyed in place, moving pools.
#include "ContainerTestObjects.h"

#include "mbase/ChunkAllocator.h"
#include "mbase/ClassIds.h"
#include "mbase/HashtableEnumeration.h"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(ChunkHashtableTest, GrowsLikeAHashtableWithStorageFromThePool)
{
    KeyPool keys;
    ChunkAllocator pool(4096);
    ChunkHashtableProbe t(&pool, 50, 1.5);
    EXPECT_EQ(50, t.bucketCount());
    EXPECT_EQ(75, t.limit());
    EXPECT_EQ(4096u, pool.getObtained());
    for (int i = 0; i < 76; i++)
        t.put(keys.key(i, i), keys.key(i, i), false, false);
    EXPECT_EQ(101, t.bucketCount());
    EXPECT_EQ(151, t.limit());
    for (int i = 0; i < 76; i++) {
        TaggedKey probe(i, i);
        ASSERT_TRUE(t.containsKey(&probe));
    }
    EXPECT_TRUE(t.instanceof(OID_HASHTABLE));
    EXPECT_EQ(0u, reinterpret_cast<MUWORD>(t.bucketArray()) % alignof(HashtableEntry*));
}

TEST(ChunkHashtableTest, RemoveReportsTheEntrySizeToThePool)
{
    KeyPool keys;
    ChunkAllocator pool(4096);
    ChunkHashtable t(&pool, 50, 1.5);
    Object* k = keys.key(1, 1);
    t.put(k, k, false, false);
    size_t before = pool.getReleased();
    EXPECT_EQ(k, t.remove(k, false, false));
    // 32 bytes per entry with 64-bit pointers.
    EXPECT_EQ(before + sizeof(HashtableEntry), pool.getReleased());
    EXPECT_EQ(0, t.size());
}

TEST(ChunkHashtableTest, PooledKeysAndValuesAreDestroyedInPlace)
{
    // Deleting these would hand arena memory to free(); the sanitizer would stop the test.
    int keyDeaths = 0, valueDeaths = 0;
    ChunkAllocator pool(4096);
    ChunkHashtable t(&pool, 50, 1.5);
    t.setOwnership(true, true);
    for (int i = 0; i < 10; i++)
        t.put(new (pool, 8) TaggedKey(i, i, &keyDeaths), new (pool, 8) CountedObject(&valueDeaths), false, false);
    TaggedKey probe(3, 3);
    t.remove(&probe, true, true);
    EXPECT_EQ(1, keyDeaths);
    EXPECT_EQ(1, valueDeaths);
    // Replacement with both delete flags destroys the old pair in place.
    t.put(new (pool, 8) TaggedKey(4, 4, &keyDeaths), new (pool, 8) CountedObject(&valueDeaths), true, true);
    EXPECT_EQ(2, keyDeaths);
    EXPECT_EQ(2, valueDeaths);
    t.clear(true, true);
    EXPECT_EQ(11, keyDeaths);
    EXPECT_EQ(11, valueDeaths);
    EXPECT_TRUE(t.isEmpty());
}

TEST(ChunkHashtableTest, HeapKeysAreDeletedWhenNotPooled)
{
    int deaths = 0;
    ChunkAllocator pool(4096);
    ChunkHashtable t(&pool, 50, 1.5);
    t.put(new TaggedKey(1, 1, &deaths), new CountedObject(&deaths), false, false);
    t.clear(true, true);
    EXPECT_EQ(2, deaths);
    // Entries stay in the pool after a clear: nothing is reported released.
    EXPECT_EQ(0u, pool.getReleased());
}

TEST(ChunkHashtableTest, MoveToAnotherPoolKeepsEveryEntry)
{
    KeyPool keys;
    ChunkAllocator first(4096), second(4096);
    ChunkHashtable t(&first, 50, 1.5);
    for (int i = 0; i < 40; i++)
        t.put(keys.key(i * 7, i), keys.key(i, i), false, false);
    size_t firstObtained = first.getObtained();
    t.moveToPool(&second);
    EXPECT_GT(second.getObtained(), 0u);
    first.freeAll(); // the old buckets and entries are no longer used
    EXPECT_LT(0u, firstObtained);
    EXPECT_EQ(40, t.size());
    for (int i = 0; i < 40; i++) {
        TaggedKey probe(i * 7, i);
        ASSERT_NE(nullptr, t.get(&probe)) << i;
    }
    HashtableEnumeration e;
    t.keys(e);
    int walked = 0;
    while (e.hasMoreElements() && e.nextElement())
        walked++;
    EXPECT_EQ(40, walked);
    // New entries come from the new pool.
    t.put(keys.key(1000, 1000), keys.key(1000, 1000), false, false);
    EXPECT_EQ(41, t.size());
}

TEST(ChunkHashtableTest, DestructorLeavesKeysValuesAndPoolAlone)
{
    int deaths = 0;
    ChunkAllocator pool(4096);
    CountedObject k(&deaths), v(&deaths);
    {
        ChunkHashtable t(&pool, 50, 1.5);
        t.put(&k, &v, false, false);
    }
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(0u, pool.getReleased());
}

using ChunkHashtableDeathTest = ::testing::Test;

TEST(ChunkHashtableDeathTest, NullKeyIsRefused)
{
    ChunkAllocator pool(4096);
    ChunkHashtable t(&pool, 50, 1.5);
    Object v;
    EXPECT_DEATH(t.put(nullptr, &v, false, false), "key && tableSize>0");
}

} // namespace
