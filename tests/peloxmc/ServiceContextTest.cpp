// The main panel's service parts: the search answer's checking setter and the ownership of every part.
#include "peloxmc/ServiceContext.h"

#include <gtest/gtest.h>

#include "peloxmc/ResultList.h"

namespace {

// Places and Part share this count: their constructors raise it and their destructors lower it, so
// a test can tell whether a setter deleted an object. Each test resets it first, since it outlives
// the test.
int alive = 0;

// A search answer of n places that counts its living instances.
class Places : public ResultList {
public:
    explicit Places(int n) : n(n) { ++alive; }
    ~Places() override { --alive; }
    int count() const override { return n; }
    double longitude(int) const override { return 0.0; }
    double latitude(int) const override { return 0.0; }
    String text1(int) const override { return String(); }
    String text2(int) const override { return String(); }
    String text3(int) const override { return String(); }
    String text4(int) const override { return String(); }
    MMCLocation* describe(int, String&, String*, bool) override { return nullptr; }
    int n;
};

// Any other part, counted the same way.
class Part : public Object {
public:
    Part() { ++alive; }
    ~Part() override { --alive; }
};

TEST(ServiceContext, AnEmptyAnswerIsRefusedAndTheOldOneKept)
{
    alive = 0;
    {
        ServiceContext context;
        Places* first = new Places(3);
        EXPECT_TRUE(context.setResultList(first));
        // Nothing here keeps a pointer to the empty list, so the setter has to delete what it
        // refuses: alive goes from 1 to 2 and back to 1.
        EXPECT_FALSE(context.setResultList(new Places(0)));
        EXPECT_EQ(first, context.getResultList());
        EXPECT_EQ(1, alive) << "the refused list is deleted";
        Places* second = new Places(1);
        EXPECT_TRUE(context.setResultList(second));
        EXPECT_EQ(second, context.getResultList());
        EXPECT_EQ(1, alive) << "the replaced list is deleted";
        // Null, unlike an empty list, is accepted: it clears the answer and deletes second, so
        // alive reaches 0 while the context still exists.
        EXPECT_TRUE(context.setResultList(nullptr));
        EXPECT_EQ(nullptr, context.getResultList());
        EXPECT_EQ(0, alive);
    }
}

TEST(ServiceContext, SettersReplaceAndTheContextDeletesEveryPart)
{
    alive = 0;
    {
        ServiceContext context;
        context.setFirst(new Part);
        context.setThird(new Part);
        context.setRouteParams(new Part);
        context.setRouteAnswer(new Part);
        context.setResultList(new Places(2));
        EXPECT_EQ(5, alive);
        // For a moment six objects live; the setter brings the count back to 5.
        Part* again = new Part;
        context.setRouteAnswer(again);
        EXPECT_EQ(5, alive) << "the old route answer is deleted";
        // Old and new are the same object here, so deleting the old one would leave the context
        // with a dangling pointer to delete again at its end.
        context.setRouteAnswer(again);
        EXPECT_EQ(again, context.getRouteAnswer()) << "setting the same part keeps it";
    }
    // Checked outside the block because the context's destructor must run first, taking alive from
    // 5 to 0.
    EXPECT_EQ(0, alive);
}

} // namespace
