// Hashtable: chained hash table from key objects to value objects over their hashCode and equals.
#include "mbase/Hashtable.h"

#include "mbase/Assert.h"
#include "mbase/ClassIds.h"
#include "mbase/HashtableEnumeration.h"

#include <cstdint>

// Maps key objects to value objects through singly linked chains, one per bucket. Lookups, put and
// remove share find, which picks the chain from the key's hash; put grows the table through rehash
// once count reaches threshold. Keys and values are held by pointer, and the delete flags of put,
// remove and clear decide whether the table deletes them. A capacity below 1 leaves no buckets, so
// lookups find nothing and put's precondition fails.
Hashtable::Hashtable(int capacity, double loadFactor)
    : count(0), tableSize(0), threshold(0), loadFactor(loadFactor), buckets(nullptr)
{
    if (capacity >= 1)
        Hashtable::initTable(capacity, loadFactor);
}

Hashtable::~Hashtable()
{
    // Frees the entries only: keys and values survive the table, so an owner who wants them
    // deleted calls clear with both flags first.
    Hashtable::clear(false, false);
    Hashtable::releaseBuckets(buckets);
    buckets = nullptr;
}

bool Hashtable::instanceof(int id) const
{
    return id == OID_HASHTABLE || Object::instanceof(id);
}

void Hashtable::initTable(int capacity, double loadFactor)
{
    tableSize = capacity;
    count = 0;
    // The fraction is cut off, and a factor above 1 allows more entries than buckets: capacity 50
    // with 1.5 gives 75.
    threshold = static_cast<int>(capacity * loadFactor);
    this->loadFactor = loadFactor;
    buckets = newBuckets(capacity);
}

HashtableEntry** Hashtable::newBuckets(int n)
{
    // The empty parentheses set each bucket to null, which find and rehash rely on as the end of a
    // chain.
    return new HashtableEntry*[n]();
}

void Hashtable::releaseBuckets(HashtableEntry** array)
{
    delete[] array;
}

HashtableEntry* Hashtable::newEntry()
{
    return new HashtableEntry();
}

void Hashtable::releaseEntry(HashtableEntry* entry)
{
    delete entry;
}

void Hashtable::disposeKey(Object* key)
{
    delete key;
}

void Hashtable::disposeValue(Object* value)
{
    delete value;
}

int Hashtable::bucketOf(int hash, int buckets) const
{
    // Both taken as unsigned 32-bit numbers.
    return static_cast<int>(static_cast<uint32_t>(hash) % static_cast<uint32_t>(buckets));
}

HashtableEntry* Hashtable::find(const Object* key, HashtableEntry** prev) const
{
    if (prev)
        *prev = nullptr;
    if (tableSize <= 0)
        return nullptr;
    int hash = key->hashCode();
    HashtableEntry* before = nullptr;
    for (HashtableEntry* e = buckets[bucketOf(hash, tableSize)]; e; before = e, e = e->next) {
        // The stored hash is compared first, so equals runs only on keys whose full hash matches,
        // not on everything sharing the bucket.
        if (e->hash == hash && e->key->equals(key)) {
            if (prev)
                *prev = before;
            return e;
        }
    }
    return nullptr;
}

int Hashtable::size() const
{
    return count;
}

bool Hashtable::isEmpty() const
{
    return count == 0;
}

bool Hashtable::contains(const Object* value) const
{
    // Values are not hashed, so this walks the chains until one matches.
    for (int i = 0; i < tableSize; i++) {
        for (HashtableEntry* e = buckets[i]; e; e = e->next) {
            if (e->value->equals(value))
                return true;
        }
    }
    return false;
}

bool Hashtable::containsKey(const Object* key) const
{
    // A null key is simply absent here; only get and put treat it as a fault.
    return key && find(key, nullptr) != nullptr;
}

Object* Hashtable::get(const Object* key) const
{
    if (!key)
        assertionFailed(__FILE__, __LINE__, "key!= null", String());
    HashtableEntry* e = find(key, nullptr);
    return e ? e->value : nullptr;
}

void Hashtable::keys(HashtableEnumeration& e) const
{
    // The enumeration is handed the table's current bucket array, which rehash replaces and
    // deletes.
    e.set(true, tableSize, buckets, count);
}

void Hashtable::elements(HashtableEnumeration& e) const
{
    e.set(false, tableSize, buckets, count);
}

int Hashtable::nextPrime(int n) const
{
    int candidate = (n % 2 == 0) ? n + 1 : n;
    // Odd numbers below 9 are returned without a test, since 3, 5 and 7 are prime; n of 0 or 1
    // gives 1.
    if (candidate < 9)
        return candidate;
    for (;;) {
        bool prime = true;
        // Even divisors are skipped as candidate is odd, and the 64-bit product cannot overflow
        // near the top of int. For n = 100 the candidate 101 is tried with 3, 5, 7 and 9, then
        // accepted because 11 * 11 exceeds it.
        for (int d = 3; static_cast<int64_t>(d) * d <= candidate; d += 2) {
            if (candidate % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            return candidate;
        candidate += 2;
    }
}

void Hashtable::rehash()
{
    int newSize = nextPrime(2 * tableSize);
    HashtableEntry** fresh = newBuckets(newSize);
    threshold = static_cast<int>(newSize * loadFactor);
    for (int i = 0; i < tableSize; i++) {
        HashtableEntry* e = buckets[i];
        while (e) {
            // Saved before e->next is redirected into the new chain, or the rest of the old chain
            // would be lost.
            HashtableEntry* following = e->next;
            // Entries are moved, not copied, and the stored hash spares a call to hashCode.
            int b = bucketOf(e->hash, newSize);
            e->next = fresh[b];
            fresh[b] = e;
            e = following;
        }
    }
    HashtableEntry** old = buckets;
    buckets = fresh;
    tableSize = newSize;
    releaseBuckets(old);
}

Object* Hashtable::put(Object* key, Object* value, bool deleteOldKey, bool deleteOldValue)
{
    MASSERT(key && tableSize>0);
    // A null value is never stored; it removes the entry instead, so null from get means the key
    // is absent.
    if (!value) {
        Object* old = get(key);
        if (old)
            remove(key, deleteOldKey, deleteOldValue);
        return deleteOldValue ? nullptr : old;
    }
    HashtableEntry* e = find(key, nullptr);
    if (e) {
        Object* old = e->value;
        // Putting the very object that is stored must not delete it and keep a dangling pointer.
        if (deleteOldKey && e->key && e->key != key)
            disposeKey(e->key);
        if (deleteOldValue && old && old != value)
            disposeValue(old);
        // The new key replaces the equal old one, which may just have been deleted; the entry's
        // hash stays valid as equal keys must have equal hashes.
        e->key = key;
        e->value = value;
        return deleteOldValue ? nullptr : old;
    }
    // With a threshold of 75, the 75th entry still goes in at count 74, and the 76th triggers the
    // rehash.
    if (count < threshold) {
        int hash = key->hashCode();
        int b = bucketOf(hash, tableSize);
        HashtableEntry* fresh = newEntry();
        fresh->hash = hash;
        fresh->key = key;
        fresh->value = value;
        fresh->next = buckets[b];
        buckets[b] = fresh;
        count++;
        return nullptr;
    }
    rehash();
    // The key was not found above, so there is no old key or value and both flags can be false.
    return put(key, value, false, false);
}

Object* Hashtable::remove(const Object* key, bool deleteKey, bool deleteValue)
{
    if (!key)
        return nullptr;
    HashtableEntry* prev = nullptr;
    HashtableEntry* e = find(key, &prev);
    if (!e)
        return nullptr;
    // Without a predecessor the entry heads its chain, so the bucket itself must be moved on to
    // the next entry.
    if (prev)
        prev->next = e->next;
    else
        buckets[bucketOf(e->hash, tableSize)] = e->next;
    // Comes after the lookup and the unlinking, because key may be this very object and must not
    // be read once deleted.
    if (deleteKey && e->key)
        disposeKey(e->key);
    Object* value = e->value;
    if (deleteValue && value)
        disposeValue(value);
    releaseEntry(e);
    count--;
    return value;
}

void Hashtable::disposeAll(bool keys)
{
    HashtableEnumeration e;
    e.set(keys, tableSize, buckets, count);
    while (e.hasMoreElements()) {
        Object* o = e.nextElement();
        if (!o)
            break;
        if (keys)
            disposeKey(o);
        else
            disposeValue(o);
    }
}

bool Hashtable::disposeContents(bool deleteKeys, bool deleteValues)
{
    if (!buckets || tableSize <= 0)
        return false;
    // Deletes the objects but leaves the entries pointing at them, so clear must release the
    // entries straight afterwards.
    if (deleteKeys)
        disposeAll(true);
    if (deleteValues)
        disposeAll(false);
    return true;
}

void Hashtable::clear(bool deleteKeys, bool deleteValues)
{
    if (!disposeContents(deleteKeys, deleteValues))
        return;
    for (int i = 0; i < tableSize; i++) {
        HashtableEntry* e = buckets[i];
        while (e) {
            HashtableEntry* following = e->next;
            releaseEntry(e);
            e = following;
        }
        // The bucket array, its size and the threshold are kept, so the table can be filled again
        // without a new allocation of buckets.
        buckets[i] = nullptr;
    }
    count = 0;
}
