// Hashtable: growth at 75 entries to the next prime, replacement and removal with and without deletion,
// the walk order of the enumerations, and the key checks.
#include "ContainerTestObjects.h"

#include "mbase/ClassIds.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/String.h"
#include "support/ByteStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a chained hash table through insertion, growth, replacement, removal and enumeration,
// with a new table in each test that uses one. The test keys take their hash as the first
// argument, so a test chooses the bucket an entry lands in. The table deletes keys and values only
// as the flags of put, remove and clear ask, and death counters show whether a deletion happened
// and happened once. Objects on the stack may therefore be stored only while the matching flag
// stays false.
TEST(HashtableTest, EntriesHoldNaturalPointers)
{
    // 4-byte hash, padding, then three 8-byte pointers on a 64-bit host (16 bytes with 4-byte pointers).
    EXPECT_EQ(sizeof(void*) == 8 ? 32u : 16u, sizeof(HashtableEntry));
}

// The limit is buckets times load factor, cut to an integer: 50 * 1.5 = 75, then 101 * 1.5 =
// 151.5, which becomes 151. Growth happens on the key that would exceed the limit, so 75 entries
// still sit in 50 buckets.
TEST(HashtableTest, SeventySixthKeyRehashesToOneHundredAndOneBuckets)
{
    KeyPool keys;
    HashtableProbe t(50, 1.5);
    EXPECT_EQ(50, t.bucketCount());
    EXPECT_EQ(75, t.limit());
    for (int i = 0; i < 75; i++)
        t.put(keys.key(i, i), keys.key(i, i), false, false);
    EXPECT_EQ(75, t.size());
    EXPECT_EQ(50, t.bucketCount());
    t.put(keys.key(75, 75), keys.key(75, 75), false, false);
    EXPECT_EQ(76, t.size());
    EXPECT_EQ(101, t.bucketCount());
    EXPECT_EQ(151, t.limit());
    // Growth changes the divisor of the bucket calculation, so an entry left in its old bucket
    // would no longer be found. The lookup uses a new equal key, which makes it depend on hash and
    // equality rather than on the stored pointer.
    for (int i = 0; i < 76; i++) {
        TaggedKey probe(i, i);
        ASSERT_TRUE(t.containsKey(&probe)) << i;
    }
}

TEST(HashtableTest, BucketCountsAndThresholdsOfTheProgramsTables)
{
    struct Step { int buckets; int threshold; };
    // Each bucket count is the next prime from twice the one before: 50 gives 100 and then 101,
    // and 863 gives 1726 and then 1733. The thresholds drop the half, as in 211 * 1.5 = 316.5,
    // which becomes 316.
    const Step steps[] = {{50, 75}, {101, 151}, {211, 316}, {431, 646}, {863, 1294}, {1733, 2599}};
    KeyPool keys;
    HashtableProbe t(50, 1.5);
    int added = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.buckets, t.bucketCount());
        EXPECT_EQ(s.threshold, t.limit());
        // Fill up to the threshold: no growth until the next new key.
        while (added < s.threshold) {
            t.put(keys.key(added, added), keys.key(added, added), false, false);
            added++;
        }
        EXPECT_EQ(s.buckets, t.bucketCount());
        // This is the key past the threshold, for example the 76th, and it triggers the growth
        // that the next row checks. After the last row it has grown the table once more, so only
        // the entry count is checked there.
        t.put(keys.key(added, added), keys.key(added, added), false, false);
        added++;
    }
    EXPECT_EQ(added, t.size());
}

// Even input is first made odd and then raised by two until it is prime: 8 becomes 9, which is
// divisible by 3, then 11. The squares 9 and 25 catch a divisor search that stops before the root
// itself.
TEST(HashtableTest, NextPrime)
{
    struct Row { const char* name; int n; int expected; };
    const Row rows[] = {
        {"below nine unchanged", 7, 7}, {"even below nine", 2, 3}, {"eight", 8, 11}, {"nine is not prime", 9, 11},
        {"twenty-five", 25, 29}, {"hundred", 100, 101}, {"doubled 101", 202, 211}, {"doubled 211", 422, 431},
        {"doubled 431", 862, 863}};
    Hashtable t(50, 1.5);
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, t.nextPrime(r.n)) << r.name;
}

// Without deleteOldValue the replaced value goes back to the caller, who then owns it; with the
// flag the table deletes it and the caller gets null, so no dead pointer is handed out.
TEST(HashtableTest, ReplacingAValueUnderAnExistingKey)
{
    int deaths = 0;
    Hashtable t(50, 1.5);
    TaggedKey k1(5, 1), k2(5, 1);
    auto* v1 = new CountedObject(&deaths);
    auto* v2 = new CountedObject(&deaths);
    auto* v3 = new CountedObject(&deaths);
    EXPECT_EQ(nullptr, t.put(&k1, v1, false, false));
    // An equal but distinct key addresses the same entry.
    EXPECT_EQ(v1, t.put(&k2, v2, false, false));
    EXPECT_EQ(1, t.size());
    EXPECT_EQ(v2, t.get(&k1));
    EXPECT_EQ(0, deaths);
    // With deleteOldValue the old value is deleted and null answered.
    EXPECT_EQ(nullptr, t.put(&k1, v3, false, true));
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(1, t.size());
    EXPECT_EQ(v3, t.get(&k2));
    // v1 came back from the second put and belongs to the test. v2 died in the third put and clear
    // takes v3, which makes three deaths.
    delete v1;
    t.clear(false, true);
    EXPECT_EQ(3, deaths);
}

// The third argument of put covers the key that is already stored, not the one passed in. The
// table must hold fresh after the call, since clear then deletes it and brings the count to 2. The
// value is on the stack, so its flag stays false throughout.
TEST(HashtableTest, ReplacingDeletesTheOldKeyWhenAsked)
{
    int keyDeaths = 0;
    Hashtable t(50, 1.5);
    auto* old = new TaggedKey(9, 1, &keyDeaths);
    auto* fresh = new TaggedKey(9, 1, &keyDeaths);
    Object value;
    t.put(old, &value, false, false);
    t.put(fresh, &value, true, false);
    EXPECT_EQ(1, keyDeaths);
    t.clear(true, false);
    EXPECT_EQ(2, keyDeaths);
}

TEST(HashtableTest, PuttingTheStoredObjectsAgainDeletesNothing)
{
    // Deleting what is stored again would leave dangling pointers in the table.
    int deaths = 0;
    Hashtable t(50, 1.5);
    auto* k = new TaggedKey(3, 3, &deaths);
    auto* v = new CountedObject(&deaths);
    t.put(k, v, false, false);
    // Both flags are set, yet key and value are the very pointers already stored. The table has to
    // compare addresses before deleting, and null shows that no old value is handed back.
    EXPECT_EQ(nullptr, t.put(k, v, true, true));
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(v, t.get(k));
    t.clear(true, true);
    EXPECT_EQ(2, deaths);
}

// A null value is never stored: put with null acts as a removal and follows the same ownership
// rule as a replacement. That keeps a null answer from get unambiguous, meaning that the key is
// absent.
TEST(HashtableTest, PutNullRemoves)
{
    int deaths = 0;
    Hashtable t(50, 1.5);
    TaggedKey k(1, 1);
    auto* v = new CountedObject(&deaths);
    t.put(&k, v, false, false);
    EXPECT_EQ(v, t.put(&k, nullptr, false, false));
    EXPECT_EQ(0, t.size());
    EXPECT_EQ(nullptr, t.get(&k));
    // With deleteOldValue the removed value is deleted and null answered.
    t.put(&k, v, false, false);
    EXPECT_EQ(nullptr, t.put(&k, nullptr, false, true));
    EXPECT_EQ(1, deaths);
    // Removing an absent key through put is harmless.
    EXPECT_EQ(nullptr, t.put(&k, nullptr, false, false));
}

// The order of the removals matters. Taking out 57 must join 107 to 7, taking out 107 must move
// the bucket's head to 7, and taking out 7 must leave the bucket empty.
TEST(HashtableTest, RemoveUnlinksFromAnyPlaceInTheChain)
{
    KeyPool keys;
    Hashtable t(50, 1.5);
    // Three keys in bucket 7: chain order is 107, 57, 7 (newest first).
    Object* a = keys.key(7, 1);
    Object* b = keys.key(57, 2);
    Object* c = keys.key(107, 3);
    Object va, vb, vc;
    t.put(a, &va, false, false);
    t.put(b, &vb, false, false);
    t.put(c, &vc, false, false);
    EXPECT_EQ(&vb, t.remove(b, false, false)); // middle
    EXPECT_EQ(&vc, t.remove(c, false, false)); // head
    EXPECT_EQ(nullptr, t.remove(c, false, false));
    EXPECT_EQ(1, t.size());
    EXPECT_EQ(&va, t.get(a));
    EXPECT_EQ(&va, t.remove(a, false, false)); // last
    EXPECT_TRUE(t.isEmpty());
}

// The stored key is deleted, not the probe used to find it, which lives on the stack. Unlike put,
// remove answers the value's address even after deleting it, so with the flag set the result may
// be compared but not dereferenced.
TEST(HashtableTest, RemoveDeletesKeyAndValueWhenAsked)
{
    int deaths = 0;
    Hashtable t(50, 1.5);
    auto* k = new TaggedKey(4, 4, &deaths);
    auto* v = new CountedObject(&deaths);
    t.put(k, v, false, false);
    TaggedKey probe(4, 4);
    EXPECT_EQ(v, t.remove(&probe, true, true)); // the pointer of the already deleted value
    EXPECT_EQ(2, deaths);
    EXPECT_EQ(0, t.size());
}

TEST(HashtableTest, StringKeysWithEqualTextShareOneEntry)
{
    Hashtable t(50, 1.5);
    String a(u"mapregion"), b(u"mapregion");
    Object v1, v2;
    t.put(&a, &v1, false, false);
    EXPECT_EQ(&v1, t.get(&b));
    EXPECT_TRUE(t.containsKey(&b));
    t.put(&b, &v2, false, false);
    EXPECT_EQ(1, t.size());
    EXPECT_EQ(&v2, t.get(&a));
}

TEST(HashtableTest, ContainsAsksTheStoredValues)
{
    Hashtable t(50, 1.5);
    String key(u"k"), value(u"value"), sameText(u"value"), other(u"other");
    t.put(&key, &value, false, false);
    EXPECT_TRUE(t.contains(&sameText));
    EXPECT_FALSE(t.contains(&other));
}

// The caller supplies the enumeration object, and keys and elements set it up anew, so one object
// can serve several walks. Past the end nextElement answers null.
TEST(HashtableTest, EnumerationOfAnEmptyTable)
{
    Hashtable t(50, 1.5);
    HashtableEnumeration e;
    t.keys(e);
    EXPECT_FALSE(e.hasMoreElements());
    EXPECT_EQ(nullptr, e.nextElement());
    t.elements(e);
    EXPECT_FALSE(e.hasMoreElements());
    EXPECT_EQ(nullptr, e.nextElement());
    EXPECT_TRUE(e.instanceof(OID_ENUMERATION));
    EXPECT_FALSE(e.instanceof(OID_OBJECT));
}

TEST(HashtableTest, StringKeysWalkByDescendingBucketNewestFirstInABucket)
{
    // Buckets (hash mod 50): a 47, b 48, ab 2, mapregion 36, defaultmapregion 14, zoom 21, lat 12, lon 4,
    // name 47 (after a, so before it in the chain), server 10, port 44, bz 8, ca 15.
    const char16_t* texts[] = {u"a", u"b", u"ab", u"mapregion", u"defaultmapregion", u"zoom", u"lat",
                               u"lon", u"name", u"server", u"port", u"bz", u"ca"};
    const std::vector<std::string> expected = {"b", "name", "a", "port", "mapregion", "zoom", "ca",
                                               "defaultmapregion", "lat", "server", "bz", "lon", "ab"};
    // Thirteen entries stay far below the limit of 75, so no growth disturbs the listed buckets.
    Hashtable t(50, 1.5);
    // Key and value are separate strings although their text is equal. The final clear deletes
    // both, and one shared object would be deleted twice.
    for (const char16_t* text : texts)
        t.put(new String(text), new String(text), false, false);

    HashtableEnumeration e;
    t.keys(e);
    std::vector<std::string> walked;
    while (e.hasMoreElements())
        walked.push_back(narrow(*static_cast<const String*>(e.nextElement())));
    EXPECT_EQ(expected, walked);
    EXPECT_EQ(nullptr, e.nextElement());

    t.elements(e);
    walked.clear();
    while (e.hasMoreElements())
        walked.push_back(narrow(*static_cast<const String*>(e.nextElement())));
    EXPECT_EQ(expected, walked);
    t.clear(true, true);
}

// Rehashing takes entries from the head of the old chain and puts each at the head of the new one,
// which turns the order round. Code that relies on the walk order must expect it to change when
// the table grows.
TEST(HashtableTest, RehashReversesAChain)
{
    KeyPool keys;
    Hashtable t(50, 1.5);
    // 1 and 5051 share bucket 1 both in 50 and in 101 buckets.
    Object* first = keys.key(1, 1);
    Object* second = keys.key(5051, 2);
    t.put(first, first, false, false);
    t.put(second, second, false, false);
    HashtableEnumeration e;
    t.keys(e);
    EXPECT_EQ(second, e.nextElement());
    EXPECT_EQ(first, e.nextElement());
    // Called directly, because two entries would not reach the limit. The enumeration is set up
    // again afterwards, since the buckets it was walking have been replaced.
    t.rehash();
    t.keys(e);
    EXPECT_EQ(first, e.nextElement());
    EXPECT_EQ(second, e.nextElement());
}

// A signed remainder would give a negative index and reach outside the bucket array, so the hash
// has to be taken as unsigned before the division.
TEST(HashtableTest, NegativeHashesUseTheUnsignedRemainder)
{
    KeyPool keys;
    HashtableProbe t(50, 1.5);
    // -1 is 4294967295 unsigned, which leaves 45 modulo 50 (a signed remainder would be -1).
    Object* k = keys.key(-1, 1);
    t.put(k, k, false, false);
    ASSERT_NE(nullptr, t.bucketArray()[45]);
    EXPECT_EQ(k, t.bucketArray()[45]->key);
    EXPECT_EQ(k, t.get(k));
}

// A hundred entries take the table past its growth at the 76th key, so the counters would also
// show an entry that was lost or doubled by the rehash.
TEST(HashtableTest, ClearDeletesEveryKeyAndValueOnceAndTheTableStaysUsable)
{
    int keyDeaths = 0, valueDeaths = 0;
    Hashtable t(50, 1.5);
    for (int i = 0; i < 100; i++)
        t.put(new TaggedKey(i, i, &keyDeaths), new CountedObject(&valueDeaths), false, false);
    t.clear(true, true);
    EXPECT_EQ(100, keyDeaths);
    EXPECT_EQ(100, valueDeaths);
    EXPECT_EQ(0, t.size());
    TaggedKey k(3, 3);
    Object v;
    t.put(&k, &v, false, false);
    EXPECT_EQ(&v, t.get(&k));
    EXPECT_EQ(1, t.size());
}

TEST(HashtableTest, DestructorLeavesKeysAndValuesAlive)
{
    int deaths = 0;
    // The stack objects also count when they die, but only after the check at the end of the test.
    // deaths is declared first so that it outlives them.
    CountedObject k(&deaths), v(&deaths);
    {
        Hashtable t(50, 1.5);
        t.put(&k, &v, false, false);
    }
    EXPECT_EQ(0, deaths);
}

// With no buckets the remainder would be a division by zero, so lookups, removal and clearing must
// answer before computing an index. The flags passed to remove delete nothing here, because k was
// never stored.
TEST(HashtableTest, TableWithoutBucketsAnswersSafely)
{
    HashtableProbe t(0, 1.5);
    TaggedKey k(1, 1);
    EXPECT_EQ(0, t.bucketCount());
    EXPECT_EQ(nullptr, t.get(&k));
    EXPECT_FALSE(t.containsKey(&k));
    EXPECT_FALSE(t.contains(&k));
    EXPECT_EQ(nullptr, t.remove(&k, true, true));
    t.clear(true, true);
    HashtableEnumeration e;
    t.keys(e);
    EXPECT_FALSE(e.hasMoreElements());
    EXPECT_EQ(nullptr, e.nextElement());
}

TEST(HashtableTest, AnswersItsClassIdThenObjects)
{
    Hashtable t(50, 1.5);
    EXPECT_TRUE(t.instanceof(OID_HASHTABLE));
    EXPECT_TRUE(t.instanceof(OID_OBJECT));
    EXPECT_FALSE(t.instanceof(OID_VECTOR));
}

using HashtableDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process and matches the text against the error
// output, so the tables in this process stay as they were. get objects only to a null key, while
// put also needs at least one bucket to store into.
TEST(HashtableDeathTest, NullKeysAndMissingBuckets)
{
    Hashtable t(50, 1.5);
    Hashtable empty(0, 1.5);
    TaggedKey k(1, 1);
    Object v;
    EXPECT_DEATH(t.get(nullptr), "key!= null");
    EXPECT_DEATH(t.put(nullptr, &v, false, false), "key && tableSize>0");
    EXPECT_DEATH(empty.put(&k, &v, false, false), "key && tableSize>0");
}

} // namespace
