// test-labels: threads
// Object identity, address hash and text, type tests, and reference counting across threads.
#include "mbase/Object.h"
#include "mbase/RefCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "mbase/String.h"

namespace {

// Copies by length, so the whole String is compared. The object tests use it for address texts;
// the reference counting tests watch an outside counter instead, because the object itself is gone
// after the last release.
std::u16string text(const String& s) {
    return std::u16string(s.c_str(), s.length());
}

TEST(ObjectTest, EqualsIsIdentity) {
    Object a;
    Object b;
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(nullptr));
}

TEST(ObjectTest, HashOfAddress) {
    EXPECT_EQ(Object::hashOfAddress(1048576), 607);
    EXPECT_EQ(Object::hashOfAddress(1223488), 168);
    Object a;
    EXPECT_EQ(a.hashCode(), a.hashCode());
    // Hash and text both derive from the object's address, so they hold for this one instance and
    // not for an equal-looking other object.
    EXPECT_EQ(a.hashCode(), Object::hashOfAddress(reinterpret_cast<MUWORD>(&a)));
}

TEST(ObjectTest, HashUsesTheLow32BitsOfA64BitAddress) {
    // The added value sets only bits above the low 32, so the hash must match the one for 1048576.
    EXPECT_EQ(Object::hashOfAddress(0x700000000000ull + 1048576), 607);
}

TEST(ObjectTest, ToStringIsTheAddressInHex) {
    EXPECT_EQ(text(Object::addressText(1223488)), u"0x12ab40");
    Object a;
    EXPECT_EQ(text(a.toString()), text(Object::addressText(reinterpret_cast<MUWORD>(&a))));
}

TEST(ObjectTest, InstanceofAnswersOnlyOne) {
    Object a;
    EXPECT_TRUE(a.instanceof(OID_OBJECT));
    EXPECT_FALSE(a.instanceof(OID_STRING));
    EXPECT_FALSE(a.instanceof(-7));
}

// Reports its destruction through a counter that outlives it. The counter is atomic because the
// last release may happen on any worker thread.
class Counted : public RefCounted {
public:
    explicit Counted(std::atomic<int>& deletions) : deletions(deletions) {}
    ~Counted() override { ++deletions; }

private:
    std::atomic<int>& deletions;
};

TEST(RefCountedTest, MadeAndReleasedOnceIsDeleted) {
    std::atomic<int> deletions{0};
    Counted* c = new Counted(deletions);
    // A new object already holds one reference, so a single release without any addRef deletes it.
    EXPECT_TRUE(c->release());
    EXPECT_EQ(deletions, 1);
}

TEST(RefCountedTest, TheThirdReleaseAfterTwoAddRefsDeletes) {
    std::atomic<int> deletions{0};
    Counted* c = new Counted(deletions);
    // addRef answers the count after the increment: 1 from construction, then 2 and 3.
    EXPECT_EQ(c->addRef(), 2);
    EXPECT_EQ(c->addRef(), 3);
    EXPECT_FALSE(c->release());
    EXPECT_FALSE(c->release());
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(c->release());
    EXPECT_EQ(deletions, 1);
}

TEST(RefCountedTest, ExactlyOneReleaseDeletesAcrossThreads) {
    std::atomic<int> deletions{0};
    std::atomic<int> deletingReleases{0};
    Counted* c = new Counted(deletions);
    const int threads = 8;
    const int perThread = 1000;
    // 7999 added references and the one from construction match the 8 * 1000 = 8000 releases. With
    // one fewer, a worker would release a deleted object.
    for (int i = 0; i < threads * perThread - 1; ++i) c->addRef();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                if (c->release()) ++deletingReleases;
            }
        });
    }
    // All workers must have finished before the counters are final; the lambdas also use locals by
    // reference.
    for (auto& w : workers) w.join();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(deletingReleases, 1);
}

TEST(RefCountedDeathTest, DeletingAHeldObjectFailsTheAssertion) {
    std::atomic<int> deletions{0};
    // The count is still 1 after construction, so a direct delete reaches the destructor's check
    // with a reference left.
    EXPECT_DEATH(
        delete new Counted(deletions),
        "assertion failed: refCnt==0");
}

}  // namespace
